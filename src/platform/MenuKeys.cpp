#include "platform/MenuKeys.h"

#include "platform/AccessibleNames.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace kiv {
namespace {

QAction* firstEntry(QMenu* menu) {
    const bool disabledReachable = menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu);
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator() && (action->isEnabled() || disabledReachable)) return action;
    return nullptr;
}

// The focus never left the widget while a menu was open, so nothing else tells a reader
// that it is back there.
// Queued, after the window under the menu is told to be active again (MenuAnnouncer.h).
void tellFocusBack(QWidget* focus) {
    if (!focus) return;
    QTimer::singleShot(0, focus, [focus] {
        QAccessibleEvent back(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&back);
    });
}

class MenuBarKeys : public QObject {
public:
    explicit MenuBarKeys(QMenuBar* bar) : QObject(bar), m_bar(bar) {
        auto* f10 = new QAction(bar->window());
        f10->setShortcut(Qt::Key_F10);
        f10->setShortcutContext(Qt::WindowShortcut);
        bar->window()->addAction(f10);
        connect(f10, &QAction::triggered, this, &MenuBarKeys::openFirstMenu);
        connect(qApp, &QApplication::focusChanged, this, &MenuBarKeys::keepWorkPlace);
        m_work = bar->window()->focusWidget();
        for (QAction* item : bar->actions()) {
            QMenu* menu = item->menu();
            if (!menu) continue;
            menu->setAccessibleName(WithoutMnemonic(menu->title()));
            menu->installEventFilter(this);
            connect(menu, &QMenu::triggered, this, &MenuBarKeys::commandDone);
        }
    }

private:
    void openFirstMenu() {
        for (QAction* item : m_bar->actions()) {
            QMenu* menu = item->menu();
            if (!menu || !item->isVisible() || !item->isEnabled()) continue;
            m_bar->setActiveAction(item);
            menu->setActiveAction(firstEntry(menu));
            return;
        }
    }

    // A bar that took the keyboard hands it back itself, and a reader hears that.
    void commandDone() {
        QWidget* focus = QApplication::focusWidget();
        if (focus && !qobject_cast<QMenuBar*>(focus)) tellFocusBack(focus);
    }

    // Escape in a menu of the bar, however it was opened (F10, Alt and a letter, or F10
    // while the bar itself had the keyboard), closes it and leaves the bar: the keyboard
    // goes back to the control it came from, and a reader hears that.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) m_shown.start();
        if (altJustAfterOpening(event)) return true;
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        static_cast<QMenu*>(watched)->hide();
        QKeyEvent leave(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(m_bar, &leave);  // the bar gives up the keyboard it took
        if (m_work && QApplication::focusWidget() != m_work) m_work->setFocus(Qt::PopupFocusReason);
        tellFocusBack(m_work);
        return true;
    }

    // Alt pressed in an open menu closes it. When Alt and a letter come all at once (a fast
    // typist, a braille display, keys passed on by a screen reader), the menu they open gets
    // an Alt press of theirs as it opens and would close at once: for a moment it takes none.
    bool altJustAfterOpening(QEvent* event) const {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return (key == Qt::Key_Alt || key == Qt::Key_Meta) && m_shown.isValid() && m_shown.elapsed() < AltSettleMs;
    }

    // The control of the window that last had the keyboard, other than the bar and its menus.
    void keepWorkPlace(QWidget*, QWidget* now) {
        if (now && now->window() == m_bar->window() && now != m_bar && !qobject_cast<QMenu*>(now)) m_work = now;
    }

    static constexpr qint64 AltSettleMs = 300;

    QMenuBar* m_bar;
    QPointer<QWidget> m_work;
    QElapsedTimer m_shown;  // since a menu of the bar last opened
};

}  // namespace

QAction* ExecContextMenu(QMenu* menu, const QPoint& at) {
    QMetaObject::Connection first = QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        QTimer::singleShot(0, menu, [menu] {
            if (menu->isVisible() && !menu->activeAction()) menu->setActiveAction(firstEntry(menu));
        });
    });
    QPointer<QWidget> focus = QApplication::focusWidget();
    QAction* chosen = menu->exec(at);
    QObject::disconnect(first);
    if (focus && QApplication::focusWidget() == focus) tellFocusBack(focus);
    return chosen;
}

void InstallMenuBarKeys(QMenuBar* bar) {
    new MenuBarKeys(bar);
}

}  // namespace kiv
