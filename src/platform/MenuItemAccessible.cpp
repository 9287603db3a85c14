/*
 * Answers an accessibility client's questions about one menu entry by reading the menu and the
 * action anew at each call. Both are held as guarded pointers, so an entry that outlives either of
 * them reports itself invalid or gives empty answers instead of using a dead object. A submenu is
 * the single possible child, and the child methods all rest on childCount() to tell whether it is
 * there.
 */
#include "platform/MenuItemAccessible.h"

#include "platform/AccessibleNames.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

namespace kiv {

MenuItemAccessible::MenuItemAccessible(QMenu* owner, QAction* action) : m_owner(owner), m_action(action) {}

bool MenuItemAccessible::isValid() const {
    return m_owner && m_action;
}

QAccessibleInterface* MenuItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(m_owner.data());
}

QAccessibleInterface* MenuItemAccessible::child(int index) const {
    // childCount() comes first: it is 0 for a deleted action, so the action is not dereferenced
    // then.
    return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
}

int MenuItemAccessible::childCount() const {
    return m_action && m_action->menu() ? 1 : 0;
}

int MenuItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child && childCount() == 1 && child->object() == m_action->menu() ? 0 : -1;
}

QAccessibleInterface* MenuItemAccessible::childAt(int x, int y) const {
    QAccessibleInterface* submenu = child(0);
    return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
}

QString MenuItemAccessible::text(QAccessible::Text t) const {
    if (!m_action) return {};
    switch (t) {
    case QAccessible::Name:
        return WithoutMnemonic(m_action->text());
    case QAccessible::Accelerator:
        return m_action->shortcut().toString(QKeySequence::NativeText);
    default:
        return {};
    }
}

QRect MenuItemAccessible::rect() const {
    if (!isValid()) return {};
    // The menu gives the entry's place in its own coordinates, while a client expects screen ones:
    // an entry at (0, 40) in a menu whose corner is at (300, 200) is reported at (300, 240).
    return m_owner->actionGeometry(m_action).translated(m_owner->mapToGlobal(QPoint(0, 0)));
}

QAccessible::Role MenuItemAccessible::role() const {
    return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
}

QAccessible::State MenuItemAccessible::state() const {
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.invisible = !m_owner->isVisible() || !m_action->isVisible();
    s.focused = m_owner->activeAction() == m_action;
    s.hotTracked = m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, m_owner);
    // A separator's action may well count as enabled, so it is ruled out by kind.
    s.disabled = m_action->isSeparator() || !m_action->isEnabled();
    s.checkable = m_action->isCheckable();
    s.checked = m_action->isChecked();
    s.hasPopup = m_action->menu() != nullptr;
    return s;
}

void* MenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList MenuItemAccessible::actionNames() const {
    if (!m_action || m_action->isSeparator()) return {};
    // doAction() compares against these same names, so the two must change together.
    return {m_action->menu() ? showMenuAction() : pressAction()};
}

void MenuItemAccessible::doAction(const QString& name) {
    if (!isValid() || !m_action->isEnabled()) return;
    if (name == pressAction())
        m_action->trigger();
    else if (name == showMenuAction())
        m_owner->setActiveAction(m_action);
}

}  // namespace kiv
