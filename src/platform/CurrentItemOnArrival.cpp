/*
 * Sends accessibility focus events that name a view's current cell. An event filter starts this
 * when a view gains the focus, a signal when a combo box changes its choice; both end in tellItem.
 */
#include "platform/CurrentItemOnArrival.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace kiv {
namespace {

void tellItem(QAbstractItemView* view, const QModelIndex& current) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    // An empty view has no valid current index, so it gets no cell and no event.
    QAccessibleInterface* cell = table && current.isValid() ? table->cellAt(current.row(), current.column()) : nullptr;
    if (!cell) return;
    QAccessibleEvent focus(view, QAccessible::Focus);
    focus.setChild(iface->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

class ArrivalWatch : public QObject {
public:
    // The view owns its watch, which is why ReadCurrentItemOnArrival can drop the pointer.
    explicit ArrivalWatch(QAbstractItemView* view) : QObject(view) { view->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !QAccessible::isActive()) return false;
        // After Qt's own word that the view has the focus.
        QPointer<QAbstractItemView> view = static_cast<QAbstractItemView*>(watched);
        // Runs once control is back in the event loop. By then the view may be gone or have lost
        // the focus, so both are checked again.
        QTimer::singleShot(0, this, [view] {
            if (view && view->hasFocus()) tellItem(view, view->currentIndex());
        });
        return false;
    }
};

}  // namespace

void ReadCurrentItemOnArrival(QAbstractItemView* view) {
    new ArrivalWatch(view);
}

void ReadChoiceChanges(QComboBox* box) {
    // An open list tells its current entry itself.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] {
        if (box->hasFocus() && !box->view()->isVisible() && QAccessible::isActive())
            tellItem(box->view(), box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex()));
    });
}

}  // namespace kiv
