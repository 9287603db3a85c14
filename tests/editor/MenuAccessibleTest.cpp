// The menus as a reader walks them: an entry is a child of the menu it is shown on (an
// action on two menus has an entry on each), named without its mnemonic; a submenu hangs
// under its entry; a menu that belongs to no bar is a child of the application while it is
// open, and every menu is listed by its parent.
#include "platform/MenuAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

void expectListedByParent(QAccessibleInterface* child) {
    QAccessibleInterface* parent = child->parent();
    ASSERT_TRUE(parent);
    const int at = parent->indexOfChild(child);
    EXPECT_GE(at, 0) << child->text(QAccessible::Name).toStdString();
    EXPECT_EQ(parent->child(at), child);
}

class MenuTree : public ::testing::Test {
protected:
    void SetUp() override {
        InstallMenuAccessible();
        m_text = m_window.menuBar()->addMenu(QStringLiteral("&Text"));
        m_text->addAction(&m_shared);
        m_recent = m_text->addMenu(QStringLiteral("Open Rec&ent"));
        m_recent->addAction(QStringLiteral("&1 a && b"));
        m_popup.addAction(&m_shared);
        m_window.show();
        m_popup.popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_popup));
    }

    QMainWindow m_window;
    QAction m_shared{QStringLiteral("Vy&strihni")};
    QMenu* m_text = nullptr;
    QMenu* m_recent = nullptr;
    QMenu m_popup{&m_window};
};

TEST_F(MenuTree, AnActionOnTwoMenusHasAnEntryOnEachNamedWithoutItsMnemonic) {
    QAccessibleInterface* onPopup = accessible(&m_popup)->child(0);
    QAccessibleInterface* onBarMenu = accessible(m_text)->child(0);
    ASSERT_TRUE(onPopup && onBarMenu);
    EXPECT_NE(onPopup, onBarMenu);
    EXPECT_EQ(onPopup->parent(), accessible(&m_popup));
    EXPECT_EQ(onBarMenu->parent(), accessible(m_text));
    EXPECT_EQ(onPopup->text(QAccessible::Name), QStringLiteral("Vystrihni"));
    EXPECT_EQ(onPopup->role(), QAccessible::MenuItem);

    m_popup.setActiveAction(&m_shared);
    EXPECT_TRUE(onPopup->state().focused);
    EXPECT_FALSE(onBarMenu->state().focused);
}

TEST_F(MenuTree, EveryMenuIsNamedAndListedByItsParent) {
    QAccessibleInterface* popup = accessible(&m_popup);
    QAccessibleInterface* text = accessible(m_text);
    QAccessibleInterface* recentEntry = text->child(1);
    ASSERT_TRUE(recentEntry && recentEntry->child(0));
    QAccessibleInterface* recent = recentEntry->child(0);

    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popup->parent(), accessible(qApp));
    EXPECT_EQ(text->parent()->role(), QAccessible::MenuItem);
    EXPECT_EQ(text->parent()->text(QAccessible::Name), QStringLiteral("Text"));
    EXPECT_EQ(recent->object(), m_recent);
    EXPECT_EQ(recent->parent(), recentEntry);
    EXPECT_EQ(recent->text(QAccessible::Name), QStringLiteral("Open Recent"));
    EXPECT_EQ(recent->child(0)->text(QAccessible::Name), QStringLiteral("1 a & b"));
    for (QAccessibleInterface* menu : {popup, text, recent}) expectListedByParent(menu);
    expectListedByParent(popup->child(0));
    expectListedByParent(recent->child(0));
}

TEST_F(MenuTree, AClosedMenuIsNoLongerAChildOfTheApplication) {
    QAccessibleInterface* app = accessible(qApp);
    const int open = app->childCount();
    m_popup.close();
    EXPECT_EQ(app->indexOfChild(accessible(&m_popup)), -1);
    EXPECT_EQ(app->childCount(), open - 1);
}

}  // namespace
}  // namespace kiv
