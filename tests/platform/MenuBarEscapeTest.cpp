// Escape in a menu of the bar leaves the bar, however the menu was opened: the keyboard
// goes back to the control it came from, and typing goes on there. An Alt press that comes
// with the keys that open a menu does not close it.
#include "platform/MenuKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

struct OpenCase {
    const char* name;
    std::function<void(QMainWindow&)> open;
};

class MenuBarEscape : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override {
        m_text = m_window.menuBar()->addMenu(QStringLiteral("&Text"));
        m_text->addAction(QStringLiteral("&Save"));
        m_window.menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
        m_window.setCentralWidget(m_edit);
        InstallMenuBarKeys(m_window.menuBar());
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_edit->setFocus();
        QApplication::processEvents();
    }

    QMainWindow m_window;
    QLineEdit* m_edit = new QLineEdit;
    QMenu* m_text = nullptr;
};

TEST_P(MenuBarEscape, GoesBackToTheText) {
    GetParam().open(m_window);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, m_text);

    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(m_window.menuBar()->activeAction(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), m_edit);
    QTest::keyClicks(m_edit, "x");
    EXPECT_EQ(m_edit->text(), QStringLiteral("x"));
}

TEST_F(MenuBarEscape, AnAltPressThatComesWithTheOpeningKeysLeavesTheMenuOpen) {
    QTest::keyClick(m_window.focusWidget(), Qt::Key_T, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, m_text);
    QTest::keyClick(menu, Qt::Key_Alt, Qt::AltModifier);  // keys sent all at once
    EXPECT_TRUE(m_text->isVisible());
    QTest::qWait(400);
    QTest::keyClick(menu, Qt::Key_Alt, Qt::AltModifier);  // Alt pressed on its own later
    EXPECT_FALSE(m_text->isVisible());
}

void pressF10(QMainWindow& window) {
    QTest::keyClick(window.focusWidget(), Qt::Key_F10);
}

INSTANTIATE_TEST_SUITE_P(
    Opened, MenuBarEscape,
    ::testing::Values(OpenCase{"ByF10", pressF10},
                      OpenCase{"ByAltAndItsLetter",
                               [](QMainWindow& window) { QTest::keyClick(window.focusWidget(), Qt::Key_T, Qt::AltModifier); }},
                      OpenCase{"ByF10WhileTheBarHasTheKeyboard",
                               [](QMainWindow& window) {
                                   // Alt alone gives the bar the keyboard, with no menu open.
                                   QTest::keyClick(window.focusWidget(), Qt::Key_Alt, Qt::AltModifier);
                                   QApplication::processEvents();
                                   pressF10(window);
                               }}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kiv
