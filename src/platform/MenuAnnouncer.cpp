#include "platform/MenuAnnouncer.h"

#include "platform/MenuAccessible.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace kiv {
namespace {

bool g_ours = false;  // an event the announcer sends itself

void filterUpdate(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterUpdate);
}

bool windowActivated(QAccessibleEvent* event) {
    if (event->type() != QAccessible::StateChanged) return false;
    if (!static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active) return false;
    QAccessibleInterface* iface = event->accessibleInterface();
    return iface && iface->role() == QAccessible::Window;
}

// The focus of a widget outside the menus: the bar hands the focus back to the text each
// time it moves from one of its menus to the next.
bool focusOutsideMenus(QAccessibleEvent* event) {
    return event->type() == QAccessible::Focus && !qobject_cast<QMenu*>(event->object())
           && !qobject_cast<QMenuBar*>(event->object());
}

bool heldBack(QAccessibleEvent* event) {
    if (g_ours || !qobject_cast<QMenu*>(QApplication::activePopupWidget())) return false;
    return windowActivated(event) || focusOutsideMenus(event);
}

void filterUpdate(QAccessibleEvent* event) {
    if (!heldBack(event)) passOn(event);
}

void announceActive(QWidget* window) {
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent back(window, active);
    g_ours = true;
    QAccessible::updateAccessibility(&back);
    g_ours = false;
}

class MenuAnnouncer : public QObject {
public:
    using QObject::QObject;

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isWindow() || !QAccessible::isActive()) return false;
        if (event->type() == QEvent::Show) {
            if (auto* iface = dynamic_cast<MenuAccessible*>(QAccessible::queryAccessibleInterface(menu))) {
                g_ours = true;
                iface->announceOpened();
                g_ours = false;
            }
        } else {
            // Queued: moving to the next menu of the bar closes one menu and opens the next.
            QTimer::singleShot(0, this, [] {
                if (QApplication::activePopupWidget()) return;
                if (QWidget* window = QApplication::activeWindow()) announceActive(window);
            });
        }
        return false;
    }
};

}  // namespace

void InstallMenuAnnouncer() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    qApp->installEventFilter(new MenuAnnouncer(qApp));
    QAccessible::installUpdateHandler(filterUpdate);
}

}  // namespace kiv
