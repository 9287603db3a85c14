/*
 * Checks the help system from key press to page, using a small help file written to a temporary
 * folder. F1 looks for a context number on the focused widget or menu entry, then further out, and
 * opens the topic of that number in a single help window. That window is shared state reached
 * through THelpWindow::current(), so the fixture deletes it after each test. Further tests cover
 * links and history, keyboard and screen reader access, error messages, and help asked for from a
 * modal dialog.
 */
#include "about/About.h"
#include "editor/Main.h"
#include "search/SearchDialogs.h"
#include "platform/Application.h"
#include "help/HelpKey.h"
#include "help/HelpWindow.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Each topic is a line with its number and title followed by its text, and @see names a related
// topic. The numbers are the ones the tests expect for the edit control, the menus and the
// dialogs. Topic 10 refers to 22, on which the link and history tests rely.
const char* const SmallHelp =
    "KIVHELP 1\n"
    "@topic 1000 Contents\nAll about it.\n"
    "@topic 10 Editing area\nType here.\n@see 22\n"
    "@topic 21 Text menu\nSave and quit.\n"
    "@topic 22 Clipboard menu\nCut and paste.\n"
    "@topic 24 Find\nFind it.\n"
    "@topic 100 About\nThe box.\n"
    "@topic 500 Dialog\nA dialog.\n";

class Help : public ::testing::Test {
protected:
    void SetUp() override {
        app->setHelpFile(dir.qpath("KivEdit.Hlp"));
        dir.write("KivEdit.Hlp", SmallHelp);
    }
    void TearDown() override {
        // Deleting is harmless when no window is open, since current() is then null. A window left
        // over would make the next test see an old topic.
        delete THelpWindow::current();
        app->setHelpFile(QString());
    }
    // Gives -1 when no window is open, a number that no topic in the file uses.
    int32_t shown() const { return THelpWindow::current() ? THelpWindow::current()->shownContext() : -1; }

    TApplication* app = TApplication::instance();
    test::TempDir dir;
    test::ScriptedPrompts prompts;
};

TEST_F(Help, F1OnTheFocusedControlShowsItsTopic) {
    TMainForm form;
    // Set again after the form is built, so that the test's own file is in force whatever the
    // form's construction did to the setting.
    app->setHelpFile(dir.qpath("KivEdit.Hlp"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.EditWnd->setFocus();
    QTest::keyClick(form.EditWnd, Qt::Key_F1);
    EXPECT_EQ(shown(), 10);
    THelpWindow* window = THelpWindow::current();
    // The editor must stay usable while help is open.
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->browser()->toPlainText().contains(QStringLiteral("Type here.")));

    // One window at a time: the next request reuses it.
    QTest::keyClick(form.EditWnd, Qt::Key_F1);
    EXPECT_EQ(THelpWindow::current(), window);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join(" | ").toStdString();
}

TEST_F(Help, F1InAnOpenMenuShowsTheHighlightedEntry) {
    TMainForm form;
    app->setHelpFile(dir.qpath("KivEdit.Hlp"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("mnuEdit"));
    auto* find = form.findChild<QAction*>(QStringLiteral("meFind"));
    ASSERT_TRUE(menu && find);

    struct Case {
        QVariant entryContext;
        int32_t topic;
    };
    // The entry's own context; without one, the menu's (22).
    for (const Case& c : {Case{24, 24}, Case{QVariant(), 22}}) {
        // Setting an invalid QVariant removes a dynamic property, so the second case leaves the
        // entry without a context and the search moves on to its menu.
        find->setProperty("helpContext", c.entryContext);
        // popup() returns at once, unlike exec(), so the test can highlight an entry and press F1
        // itself.
        menu->popup(form.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(find);
        QTest::keyClick(menu, Qt::Key_F1);
        EXPECT_EQ(shown(), c.topic);
        // F1 has to close the menu too, as an open popup would hold the keyboard and mouse away
        // from the help window.
        EXPECT_FALSE(menu->isVisible());
    }
}

TEST_F(Help, ContextFallsBackToTheWindowThenToTheContents) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    // Zero means that neither the widget nor its window has a context.
    EXPECT_EQ(HelpContextAt(edit), 0);
    window.setProperty("helpContext", 500);
    EXPECT_EQ(HelpContextAt(edit), 500);
    edit->setProperty("helpContext", 21);
    // The nearest context wins: 21 on the edit hides the 500 of its window.
    EXPECT_EQ(HelpContextAt(edit), 21);

    // This test has no main form, so the F1 handler is installed by hand. With both properties
    // removed, the context is 0 again and F1 falls back to the contents.
    InstallHelpKey();
    edit->setProperty("helpContext", QVariant());
    window.setProperty("helpContext", QVariant());
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(shown(), HelpFile::ContentsContext);
}

TEST_F(Help, ContentsListEveryTopicAndLinksLead) {
    TMainForm form;
    app->setHelpFile(dir.qpath("KivEdit.Hlp"));
    form.mhContentsClick();
    ASSERT_EQ(shown(), HelpFile::ContentsContext);
    THelpWindow* window = THelpWindow::current();
    const QString html = window->browser()->toHtml();
    for (const char* link : {"topic:10", "topic:21", "topic:22", "topic:24", "topic:100", "topic:500"})
        EXPECT_TRUE(html.contains(QLatin1String(link))) << link;
    window->followLink(QUrl(QStringLiteral("topic:10")));
    EXPECT_EQ(shown(), 10);
    // The link comes from the "@see 22" line of topic 10.
    EXPECT_TRUE(window->browser()->toHtml().contains(QLatin1String("topic:22")));  // the related topic
    window->followLink(QUrl(QStringLiteral("contents")));
    EXPECT_EQ(shown(), HelpFile::ContentsContext);
}

TEST_F(Help, TheArrowsMoveACaretAndTabTellsTheLinkItReaches) {
    THelpWindow* window = THelpWindow::ShowTopic(10);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTextBrowser* text = window->browser();
    text->setFocus();
    // The caret starts at the very beginning, so Down can only pass by really moving it.
    text->moveCursor(QTextCursor::Start);
    const int start = text->textCursor().position();
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_GT(text->textCursor().position(), start);
    // Tab visits the links in page order, and the focus stays on the browser throughout. The
    // reached link is therefore told through the accessible description, which is the only thing
    // that changes for a screen reader.
    for (const char* description : {"Contents link", "Related topics: Clipboard menu link"}) {
        QTest::keyClick(text, Qt::Key_Tab);
        EXPECT_EQ(text->accessibleDescription(), QString::fromUtf8(description));
        EXPECT_EQ(QApplication::focusWidget(), text);
    }
    window->followLink(QUrl(QStringLiteral("topic:22")));
    EXPECT_EQ(text->accessibleDescription(), QString());  // a new page: its first link is told again
}

TEST_F(Help, AReaderReadsThePageAsAReadOnlyDocumentByLineAndWord) {
    THelpWindow* window = THelpWindow::ShowTopic(10);
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(window->browser());
    ASSERT_TRUE(page && page->textInterface());
    EXPECT_EQ(page->role(), QAccessible::Document);
    EXPECT_TRUE(page->state().readOnly);
    QAccessibleTextInterface* text = page->textInterface();
    const QString all = text->text(0, -1);
    // The offset is searched for because the page puts a heading and links before the topic's
    // text.
    const int typeHere = int(all.indexOf(QLatin1String("Type here.")));
    ASSERT_GE(typeHere, 0) << all.toStdString();
    int start = -1, end = -1;
    // Asked from the middle of a word: offset 2 falls in "Type" and must give the whole line with
    // its line feed. Offset 6 falls in "here." and must give that word with its full stop.
    EXPECT_EQ(text->textAtOffset(typeHere + 2, QAccessible::LineBoundary, &start, &end), QStringLiteral("Type here.\n"));
    EXPECT_EQ(text->textAtOffset(typeHere + 6, QAccessible::WordBoundary, &start, &end), QStringLiteral("here."));
    EXPECT_EQ(text->textAfterOffset(typeHere, QAccessible::LineBoundary, &start, &end).trimmed(),
              QStringLiteral("Related topics"));
    const int count = text->characterCount();
    EXPECT_EQ(count, int(all.size()));
    // The count is one past the last character, where a caret at the end of the page stands. The
    // query must still return a word there.
    EXPECT_FALSE(text->textAtOffset(count, QAccessible::WordBoundary, &start, &end).isEmpty());
    // One run of attributes must span the whole page, so a reader does not break the text up at
    // each change of format.
    text->attributes(count / 2, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, count));
}

TEST_F(Help, BackAndForwardRetraceTheLinksFollowed) {
    THelpWindow* window = THelpWindow::ShowContents();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_FALSE(window->backButton()->isEnabled());
    window->followLink(QUrl(QStringLiteral("topic:10")));
    window->followLink(QUrl(QStringLiteral("topic:22")));
    // The history is now contents, 10, 22. Going back twice, first by key and then by button,
    // reaches the contents, where the back button goes off. Alt+Right then moves ahead to 10.
    QTest::keyClick(window->browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(shown(), 10);
    EXPECT_TRUE(window->forwardButton()->isEnabled());
    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    EXPECT_EQ(shown(), HelpFile::ContentsContext);
    EXPECT_FALSE(window->backButton()->isEnabled());
    QTest::keyClick(window->browser(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(shown(), 10);

    // Topic 22 was still ahead of 10; following a link from 10 drops it, so 21 is now the last
    // page and going back from it gives 10.
    window->followLink(QUrl(QStringLiteral("topic:21")));  // a new way forgets the pages ahead
    EXPECT_FALSE(window->forwardButton()->isEnabled());
    window->back();
    EXPECT_EQ(shown(), 10);
}

TEST_F(Help, F1InTheSearchDialogsShowsTheirTopic) {
    TMainForm form;
    app->setHelpFile(dir.qpath("KivEdit.Hlp"));
    form.show();
    for (QDialog* dialog : {static_cast<QDialog*>(form.FindDialog), static_cast<QDialog*>(form.ReplaceDialog)}) {
        (dialog == static_cast<QDialog*>(form.FindDialog) ? form.meFindClick() : form.meReplaceClick());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_EQ(shown(), 24) << dialog->objectName().toStdString();
        // Both dialogs share topic 24, so the window is removed to make the second dialog open it
        // anew.
        delete THelpWindow::current();
    }
}

TEST_F(Help, MissingFileOrTopicIsReportedAndTheProgramGoesOn) {
    QWidget window;
    window.setProperty("helpContext", 777);
    InstallHelpKey();
    QTest::keyClick(&window, Qt::Key_F1);
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(prompts.errors[0], QStringLiteral("Help topic 777 is not in the help file: ") + dir.qpath("KivEdit.Hlp"));

    // The folder "gone" is not created, so opening fails whatever the file name.
    const QString missing = dir.qpath("gone/KivEdit.Hlp");
    app->setHelpFile(missing);
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_EQ(prompts.errors.size(), 2);
    // Only the beginning is compared, leaving room for a reason after the path.
    EXPECT_TRUE(prompts.errors[1].startsWith(QStringLiteral("Cannot open the help file: ") + missing))
        << prompts.errors[1].toStdString();
    EXPECT_EQ(THelpWindow::current(), nullptr);
}

TEST_F(Help, F1InAModalDialogShowsAHelpWindowThatCanBeUsed) {
    InstallHelpKey();
    TAboutBox box;
    // A QPointer turns null if the window is destroyed, so the check after exec() tells whether
    // help outlived the closing of the box.
    QPointer<THelpWindow> help;
    // Giving the box as context ties the call to its lifetime. The lambda runs inside exec() and
    // has to end it with done().
    QTimer::singleShot(0, &box, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        help = THelpWindow::current();
        box.done(mrOk);
    });
    box.exec();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->shownContext(), 100);
    // Qt blocks input to other windows while a modal dialog is open but not to the dialog's own
    // children, so the box must be the parent for the help window to be usable.
    EXPECT_EQ(help->parentWidget(), &box);
}

}  // namespace
}  // namespace kiv
