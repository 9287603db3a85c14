// Small dialogs and message boxes: a dialog's frame (no minimise or maximise),
// a fixed size, and room for the whole caption.
#include "editor/Main.h"
#include "search/SearchDialogs.h"
#include "editor/TabDlg.h"
#include "platform/DialogFrame.h"
#include "platform/Prompts.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

// Each caller passes a dialog that is already built or on screen. The type bits are compared as a
// whole through WindowType_Mask because Qt::Dialog includes the bit of Qt::Window, so a plain bit
// test would also pass for an ordinary window. Equal minimum and maximum sizes leave no room to
// resize.
void expectDialogFrame(QDialog* dialog, const char* name) {
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog) << name;
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << name;
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << name;
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << name;
}

TEST(DialogFrame, SmallDialogsHaveADialogsFrameAndAFixedSize) {
    test::ScriptedPrompts prompts;
    TMainForm form;
    TTabDialog tab(&form);
    for (auto [dialog, name] : {std::pair<QDialog*, const char*>{form.FindDialog, "Find"},
                                {form.ReplaceDialog, "Replace"}, {&tab, "Tab stops"}}) {
        dialog->show();
        // A failed wait ends the whole test here, so the dialogs after this one are not tried.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << name;
        expectDialogFrame(dialog, name);
        dialog->hide();
    }
}

struct BoxCase {
    const char* name;
    std::function<void(Prompts&)> show;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, ShowTheWholeCaption) {
    const QString caption = QStringLiteral("Editor 8859-2");
    bool seen = false;
    // Queued before the box opens, because show() below blocks until the box is closed and the
    // box's own event loop runs this lambda. The captures by reference hold because that happens
    // before the test returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        seen = true;
        EXPECT_EQ(box->windowTitle(), caption);
        expectDialogFrame(box, GetParam().name);
        EXPECT_GE(box->width(), CaptionWidth(box));
        // Ends the box's modal loop so that show() can return.
        box->done(QMessageBox::Cancel);
    });
    GetParam().show(Prompts::current());
    // The ASSERT in the lambda leaves only the lambda, so this flag proves that a box was found
    // and checked.
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxes,
    ::testing::Values(BoxCase{"Notice", [](Prompts& p) { p.notice(nullptr, "Editor 8859-2", "x"); }},
                      BoxCase{"Confirm", [](Prompts& p) { p.confirm(nullptr, "Editor 8859-2", "x"); }},
                      BoxCase{"Warning", [](Prompts& p) { p.warning(nullptr, "Editor 8859-2", "x"); }},
                      BoxCase{"Error", [](Prompts& p) { p.error(nullptr, "Editor 8859-2", "x", "detail"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv
