#pragma once
// Menus as a screen reader needs them: named after their titles (the bar's menus after
// their captions), with an entry object of their own for each action. A right-click menu,
// which belongs to no menu or bar, is a child of the application, as top-level windows
// are: a reader speaks nothing of an object that its parent does not list.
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

    bool m_opening = false;
    // One entry object per action of this menu: an action shared with another menu has
    // an entry there too, whose parent is that menu. Shared with the clean-up that deletes
    // the entries when the menu goes.
    std::shared_ptr<QHash<QAction*, QAccessible::Id>> m_items;
};

// Installs the factories of the menus and of the application object, and the announcer
// of opening menus (MenuAnnouncer.h). Once; later calls do nothing.
void InstallMenuAccessible();

}  // namespace kiv
