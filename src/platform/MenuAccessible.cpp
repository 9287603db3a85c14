/*
 * Gives menus an accessibility object that builds an entry for an action when it is first asked
 * for. m_items maps actions to the ids under which the entries are registered with Qt, so repeated
 * questions get the same object. Parents are worked out at each call from where the menu's own
 * action sits, with the application as the last resort.
 */
#include "platform/MenuAccessible.h"

#include "platform/AccessibleNames.h"
#include "platform/ApplicationAccessible.h"
#include "platform/MenuAnnouncer.h"
#include "platform/MenuItemAccessible.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace kiv {
namespace {

// The menu or bar whose entry opens this menu, if any.
QWidget* owningMenu(QMenu* menu) {
    QAction* opener = menu->menuAction();
    QWidget* found = nullptr;
    for (QObject* object : opener->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // The action can be associated with other widgets as well; only a menu or bar that lists
        // it counts as an owner.
        if (!(qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget)) || !widget->actions().contains(opener))
            continue;
        // One submenu may hang in several menus: the visible one is where the user came from. If
        // none is visible, the last match is taken.
        if (widget->isVisible()) return widget;
        found = widget;
    }
    return found;
}

QAccessibleInterface* menuAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QMenu") && object && object->isWidgetType())
        return new MenuAccessible(static_cast<QMenu*>(object));
    return nullptr;
}

}  // namespace

MenuAccessible::MenuAccessible(QMenu* menu)
    : QAccessibleWidget(menu, QAccessible::PopupMenu), m_items(std::make_shared<QHash<QAction*, QAccessible::Id>>()) {
    // The entries have no object of their own, so the cache would keep them for ever.
    QObject::connect(menu, &QObject::destroyed, [items = m_items] {
        for (QAccessible::Id id : *items)
            if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
    });
}

MenuAccessible::~MenuAccessible() = default;

QAccessible::Role MenuAccessible::role() const {
    // True during announceOpened() alone; outside it the role is a popup menu.
    return m_opening ? QAccessible::Window : QAccessible::PopupMenu;
}

QAccessible::State MenuAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Keeps later questions about the state in line with the event that announceOpened() sends.
    s.active = menu()->isVisible();
    return s;
}

void MenuAccessible::announceOpened() {
    m_opening = true;
    QAccessible::State active;
    active.active = true;
    // Here the state names what changed, not the menu's full state: active is the one bit set.
    QAccessibleStateChangeEvent opened(menu(), active);
    QAccessible::updateAccessibility(&opened);
    // Reset after the update call, because the role is asked for while the event is being sent.
    m_opening = false;
}

QMenu* MenuAccessible::menu() const {
    return static_cast<QMenu*>(widget());
}

QString MenuAccessible::text(QAccessible::Text t) const {
    QString text = QAccessibleWidget::text(t);
    // An accessible name set on the widget wins over the title.
    if (t == QAccessible::Name && text.isEmpty()) return WithoutMnemonic(menu()->title());
    return text;
}

QAccessibleInterface* MenuAccessible::parent() const {
    // The parent is the entry that opens this menu, not the owning menu itself: child indexes
    // follow the owner's actions, so the action's place in that list finds it.
    if (QWidget* owner = owningMenu(menu()))
        return QAccessible::queryAccessibleInterface(owner)->child(owner->actions().indexOf(menu()->menuAction()));
    return QAccessible::queryAccessibleInterface(qApp);
}

int MenuAccessible::childCount() const {
    return menu()->actions().size();
}

QAccessibleInterface* MenuAccessible::child(int index) const {
    const QList<QAction*> actions = menu()->actions();
    // Separators are counted and get entries too, so indexes match the action list.
    return index >= 0 && index < actions.size() ? item(actions.at(index)) : nullptr;
}

int MenuAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const QList<QAction*> actions = menu()->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // Looks entries up without making them: an entry never handed out cannot be the one asked
        // about. A stranger gives -1.
        auto it = m_items->constFind(actions.at(i));
        if (it != m_items->constEnd() && QAccessible::accessibleInterface(*it) == child) return i;
    }
    return -1;
}

QAccessibleInterface* MenuAccessible::childAt(int x, int y) const {
    QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
    // Unlike child(), a point on a separator or between entries finds nothing.
    return action && !action->isSeparator() ? item(action) : nullptr;
}

// Const for its callers, yet it fills the map, which the shared pointer allows. An id whose object
// has since been deleted finds nothing, and a new entry then takes its place.
QAccessibleInterface* MenuAccessible::item(QAction* action) const {
    auto it = m_items->constFind(action);
    if (it != m_items->constEnd())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it)) return existing;
    auto* entry = new MenuItemAccessible(menu(), action);
    // Registering hands the entry to Qt's cache, and the id kept here is what the clean-up uses to
    // delete it.
    m_items->insert(action, QAccessible::registerAccessibleInterface(entry));
    return entry;
}

void InstallMenuAccessible() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(menuAccessible);
    InstallApplicationAccessible();
    InstallMenuAnnouncer();
}

}  // namespace kiv
