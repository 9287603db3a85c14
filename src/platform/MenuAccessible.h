#pragma once
// Menus as a screen reader needs them. A menu that opens tells so before its first entry
// takes the focus, and names itself with its title (the bar's menus are named after their
// captions), so that the reader says "menu" or the menu's name as it opens. A right-click
// menu, which belongs to no menu or bar, is a child of the application, as top-level
// windows are: a reader speaks nothing of an object that is no child of its parent.
#include <QAccessibleWidget>
#include <QHash>

#include <memory>

class QAction;
class QMenu;

namespace kiv {

class MenuAccessible : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu* menu);
    ~MenuAccessible() override;

    // Tells the bus that the menu opened as a window is activated, which is what a reader
    // announces: Qt 6.4's bridge sends that event only for an object whose role is a
    // window, so the menu reads as one while the event is sent, and as a menu otherwise.
    void announceOpened();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QAccessibleInterface* parent() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QMenu* menu() const;
    QAccessibleInterface* item(QAction* action) const;

    // One entry object per action of this menu: an action shared with another menu has
    // an entry there too, whose parent is that menu.
    bool m_opening = false;
    mutable QHash<QAction*, QAccessible::Id> m_items;
    std::shared_ptr<QList<QAccessible::Id>> m_ids;  // shared with the clean-up when the menu goes
};

// Installs the factories of the menus, their entries and the application object, and
// announces every menu as it opens. Once; later calls do nothing.
void InstallMenuAccessible();

}  // namespace kiv
