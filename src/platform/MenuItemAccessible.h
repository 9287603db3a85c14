#pragma once
// An entry of a menu as assistive technology sees it: named after its text without the
// mnemonic's '&', focused while it is the menu's current entry, with a submenu as its
// only child. Each menu makes its own, so that an action on two menus has the right
// parent in each.
#include <QAccessibleInterface>
#include <QPointer>

class QAction;
class QMenu;

namespace kiv {

class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu* owner, QAction* action);

    bool isValid() const override;
    // None: the action may be on several menus, and the entry belongs to one of them.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> m_owner;
    QPointer<QAction> m_action;
};

}  // namespace kiv
