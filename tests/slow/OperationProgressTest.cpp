// Save, Find and Replace all show their progress over the window as a load does
// (LoadProgressTest): a cancel leaves everything as it was, and a run with the dialog shown
// ends exactly as one without it.
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "search/SearchDialogs.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "files/Files.h"
#include "ui_Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::sameBytes;

// Acts on each turn of the event loop that a progress dialog of the window shows.
class WhileProgress {
public:
    using Act = std::function<void(QProgressDialog&)>;
    WhileProgress(QWidget& window, Act act) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &window, act = std::move(act)] {
            const QList<QProgressDialog*> dialogs = window.findChildren<QProgressDialog*>();
            if (dialogs.isEmpty() || !dialogs.first()->isVisible()) return;
            ++m_turns;
            if (act) act(*dialogs.first());
        });
        m_timer.start(0);
    }
    int turns() const { return m_turns; }  // turns that saw the dialog: it ran events

private:
    QTimer m_timer;
    int m_turns = 0;
};

// Presses Cancel as the user can; false when the dialog offers none: then Escape and
// closing the dialog are tried instead, and the dialog must stay, holding the window off.
bool pressCancel(QProgressDialog& dialog) {
    auto* button = dialog.findChild<QPushButton*>();
    if (button && button->isVisible()) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible() && QApplication::activeModalWidget() == &dialog);
    return false;
}

void showProgressAtOnce(TMainForm& form) {
    form.ProgressFromBytes = 1;
    form.SearchProgressFromBytes = 1;
    form.ProgressShowAfterMs = 0;
}

constexpr size_t kSaveSize = 4 << 20;  // four progress steps in each half of the bar

std::string isoText(size_t size, char seed) {
    std::string s;
    while (s.size() < size) s += std::string("\xA9\xBB" "astn\xFD \xBE" "iak ") + seed + "\r\n";
    s.resize(size);
    return s;
}

std::string mapped(std::string s, const ByteMap& map) {
    for (char& c : s) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return s;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct SaveRow {
    const char* name;
    bool inPlace;  // the source has a second name, so it is rewritten in place
    bool dialog;
    int cancelAt;  // press Cancel once the bar reaches this (of 1000; writing the source from 500); -1: never
    bool cancelOffered;
    bool saved;
};

void PrintTo(const SaveRow& row, std::ostream* out) {
    *out << row.name;
}

class SaveWithProgress : public ::testing::TestWithParam<SaveRow> {};

TEST_P(SaveWithProgress, ACancelLeavesTheSourceAndTheTextAsTheyWere) {
    const SaveRow& row = GetParam();
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    const std::string oldIso = isoText(kSaveSize, 'o');
    const std::string source = dir.write("a.txt", oldIso);
    // The lock file says that the window still edits the file.
    std::set<std::string> names{"a.txt", ".a.txt~.lock"};
    if (row.inPlace) {
        fs::create_hard_link(source, dir.path("second name"));
        names.insert("second name");
    }
    TMainForm form;
    form.LoadFile(QString::fromStdString(source), true);
    const std::string typed = mapped(isoText(kSaveSize, 'n'), ToEditCode);
    setTextBytes(*form.EditWnd, typed);
    const FileIdentity before = IdentityOf(source);
    if (row.dialog) showProgressAtOnce(form);

    bool offered = false, pressed = false;
    WhileProgress watch(form, [&](QProgressDialog& dialog) {
        if (row.cancelAt < 0 || pressed || dialog.value() < row.cancelAt) return;
        pressed = true;
        offered = pressCancel(dialog);
    });
    form.mfSaveClick();

    EXPECT_EQ(watch.turns() > 0, row.dialog) << "turns of the event loop under the dialog: " << watch.turns();
    if (row.cancelAt >= 0) {
        EXPECT_TRUE(pressed);
        EXPECT_EQ(offered, row.cancelOffered);
    }
    EXPECT_TRUE(sameBytes(form.EditWnd->textBytes(), typed));
    EXPECT_TRUE(prompts.errors.isEmpty() && prompts.notices.isEmpty()) << "a cancel says nothing";
    if (row.inPlace) {
        EXPECT_EQ(IdentityOf(source).inode, before.inode);
    }
    if (row.saved) {
        EXPECT_TRUE(sameBytes(readBytes(source), mapped(typed, ToServerCode)));
        EXPECT_FALSE(form.EditWnd->isModified());
        EXPECT_EQ(namesIn(dir.path("")), names) << "the copy and no temporary file are left";
        return;
    }
    EXPECT_TRUE(sameBytes(readBytes(source), oldIso));
    EXPECT_EQ(IdentityOf(source), before);
    EXPECT_TRUE(form.EditWnd->isModified());
    names.insert("a.txt~");
    EXPECT_EQ(namesIn(dir.path("")), names) << "a temporary file was left";
    // The copy is whole: the new text once written, the file's text before that.
    const bool copyWritten = row.cancelAt >= 500;
    EXPECT_TRUE(sameBytes(readBytes(source + "~"), copyWritten ? typed : mapped(oldIso, ToEditCode)));

    form.mfSaveClick();  // the next save goes through
    EXPECT_TRUE(sameBytes(readBytes(source), mapped(typed, ToServerCode)));
}

// The rows that save with the dialog and without it expect the same.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveWithProgress,
    ::testing::Values(SaveRow{"ByTempFile_CancelWhileWritingTheCopy", false, true, 0, true, false},
                      SaveRow{"ByTempFile_CancelWhileConvertingIntoTheSource", false, true, 600, true, false},
                      SaveRow{"InPlace_CancelWhileWritingTheCopy", true, true, 0, true, false},
                      // The first byte of the source has changed: Cancel is not offered, the save ends whole.
                      SaveRow{"InPlace_NoCancelWhileTheSourceIsRewritten", true, true, 600, false, true},
                      SaveRow{"ByTempFile_WithTheDialog", false, true, -1, false, true},
                      SaveRow{"ByTempFile_WithoutTheDialog", false, false, -1, false, true},
                      SaveRow{"InPlace_WithTheDialog", true, true, -1, false, true},
                      SaveRow{"InPlace_WithoutTheDialog", true, false, -1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveWithProgress, ACancelledSaveAsLeavesNothingAtTheNewName) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    const std::string typed = mapped(isoText(kSaveSize, 'n'), ToEditCode);
    setTextBytes(*form.EditWnd, typed);
    showProgressAtOnce(form);
    prompts.fileAnswers = {dir.qpath("new.txt")};
    bool pressed = false;
    WhileProgress watch(form, [&](QProgressDialog& dialog) {
        if (pressed || dialog.value() < 600) return;  // the copy is written, the new file begun
        pressed = true;
        EXPECT_TRUE(pressCancel(dialog));
    });
    form.mfSaveAsClick();

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(namesIn(dir.path("")).empty()) << "neither the file, its copy nor a temporary file";
    EXPECT_TRUE(form.FileName.isEmpty());
    EXPECT_TRUE(form.EditWnd->isModified());
    EXPECT_TRUE(sameBytes(form.EditWnd->textBytes(), typed));
}

TEST(SaveWithProgress, NoSecondCommandStartsWhileTheDialogRunsEvents) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;  // a second save, Save as or Open would ask and fail here
    const std::string source = dir.write("a.txt", isoText(kSaveSize, 'o'));
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.LoadFile(QString::fromStdString(source), true);
    const std::string typed = mapped(isoText(kSaveSize, 'n'), ToEditCode);
    setTextBytes(*form.EditWnd, typed);
    showProgressAtOnce(form);

    // Each would save at once (and clear the modified flag), or ask something and fail.
    const std::pair<const char*, std::function<void()>> attempts[] = {
        // The window's shortcut, as the window and the focus get it: the modal dialog holds it off.
        {"Ctrl+S", [&] { QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier); }},
        {"Ctrl+S at the focus",
         [&] {
             if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
         }},
        // The commands themselves, as a queued call would run them: the busy window refuses them.
        {"Save", [&] { form.ui().mfSave->trigger(); }},
        {"Save as", [&] { form.mfSaveAsClick(); }},
        {"Open", [&] { form.mfOpenClick(); }},
        {"New", [&] { form.mfNewClick(); }},
    };
    bool tried = false;
    WhileProgress watch(form, [&](QProgressDialog&) {
        if (tried) return;
        tried = true;
        for (const auto& [name, attempt] : attempts) {
            attempt();
            EXPECT_TRUE(form.EditWnd->isModified()) << name << " saved inside the save";
            EXPECT_EQ(form.findChildren<QProgressDialog*>().size(), 1) << name;
        }
    });
    form.mfSaveClick();

    EXPECT_TRUE(tried);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    EXPECT_TRUE(prompts.confirmations.isEmpty() && prompts.choices.isEmpty());
    EXPECT_TRUE(sameBytes(readBytes(source), mapped(typed, ToServerCode)));
    EXPECT_TRUE(sameBytes(form.EditWnd->textBytes(), typed));
    EXPECT_FALSE(form.EditWnd->isModified());
    EXPECT_FALSE(fs::exists(source + "~"));
}

// A question the save asks (here: characters the file will show differently) stays on
// top: the progress, not yet shown, does not show while the question waits.
TEST(SaveWithProgress, TheProgressDoesNotComeOverAQuestionTheSaveAsks) {
    struct AskingPrompts : test::ScriptedPrompts {
        std::function<void()> whileAsking;
        int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
                   int defaultButton, int escapeButton) override {
            if (whileAsking) whileAsking();
            return ScriptedPrompts::choose(parent, title, text, buttons, defaultButton, escapeButton);
        }
    } prompts;
    test::TempDir dir;
    const std::string source = dir.write("a.txt", test::allBytes());
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    prompts.choiceAnswers = {0};  // OK to what the open tells of those characters
    form.LoadFile(QString::fromStdString(source), true);
    form.EditWnd->replaceSel("\x84");  // „, which the file reads as a control character
    form.ProgressFromBytes = 1;
    form.ProgressShowAfterMs = 100;  // far longer than writing this text, far shorter than the question
    bool covered = false;
    prompts.whileAsking = [&] {
        QTest::qWait(300);
        for (QProgressDialog* dialog : form.findChildren<QProgressDialog*>()) covered |= dialog->isVisible();
    };
    prompts.choiceAnswers = {0};  // Save anyway
    form.mfSaveClick();
    EXPECT_EQ(prompts.choices.size(), 2);
    EXPECT_FALSE(covered);
    EXPECT_FALSE(form.EditWnd->isModified());
}

// Counts the progress dialogs that show anywhere, however briefly.
class ProgressShows : public QObject {
public:
    ProgressShows() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched)) ++count;
        return false;
    }
};

TEST(SaveWithProgress, ThePauseSaveShowsNoDialog) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    const std::string oldIso = isoText(kSaveSize, 'o');
    const std::string source = dir.write("a.txt", oldIso);
    TMainForm form;
    form.PauseSaveDelayMs = 1;
    form.PauseSaveIntervalMs = 0;
    form.show();  // the control reports changes as it paints them
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.LoadFile(QString::fromStdString(source), true);
    showProgressAtOnce(form);
    ProgressShows shows;
    form.EditWnd->replaceSel("typed ");
    const std::string kept = "typed " + mapped(oldIso, ToEditCode);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(source + "~") == kept; }, 5000));
    EXPECT_EQ(shows.count, 0);
    EXPECT_TRUE(form.EditWnd->isModified());
    form.mfSaveClick();  // Save, by contrast, shows it
    EXPECT_GT(shows.count, 0);
}

constexpr size_t kSearchSize = 8 << 20;  // eight progress steps

// Text without the needle: neither its first nor its last letter.
std::string filler(size_t size) {
    std::string s;
    while (s.size() < size) s += "abc dfg hij\r\n";
    s.resize(size);
    return s;
}

struct Scene {
    std::string text;
    int32_t caret;
};

enum class Command { FindDown, FindUp, ReplaceAll };

struct SearchRow {
    const char* name;
    Command command;
    std::function<Scene()> scene;
};

void PrintTo(const SearchRow& row, std::ostream* out) {
    *out << row.name;
}

// What a command leaves that the user can see.
struct Outcome {
    std::string text;
    int32_t selStart = 0, selLength = 0;
    bool modified = false, undo = false;
    QStringList notices;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << o.text.size() << " bytes, selection " << o.selStart << '+' << o.selLength << ", modified "
         << o.modified << ", undo " << o.undo << ", notices " << o.notices.join('|').toStdString();
}

class Searching {
public:
    explicit Searching(const Scene& scene) {
        form.NotFoundText = QStringLiteral("Text not found");
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        setTextBytes(*form.EditWnd, scene.text);  // modified, with an undo step
        form.EditWnd->setSelStart(scene.caret);
    }

    Outcome outcome() const {
        return {form.EditWnd->textBytes(), form.EditWnd->selStart(),   form.EditWnd->selLength(),
                form.EditWnd->isModified(), form.EditWnd->isUndoAvailable(), prompts.notices};
    }

    void run(Command command) {
        if (command == Command::ReplaceAll) {
            form.ui().meReplace->trigger();
            field(form.ReplaceDialog, "FindEdit")->setText(QStringLiteral("needle"));
            field(form.ReplaceDialog, "ReplaceEdit")->setText(QStringLiteral("pin"));
            QTest::mouseClick(form.ReplaceDialog->findChild<QPushButton*>("ReplaceAllButton"), Qt::LeftButton);
            return;
        }
        form.ui().meFind->trigger();
        field(form.FindDialog, "FindEdit")->setText(QStringLiteral("needle"));
        form.FindDialog->findChild<QRadioButton*>(command == Command::FindUp ? "UpRadio" : "DownRadio")
            ->setChecked(true);
        QTest::mouseClick(form.FindDialog->findChild<QPushButton*>("FindNextButton"), Qt::LeftButton);
    }

    test::ScriptedPrompts prompts;
    TMainForm form;

private:
    static QLineEdit* field(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }
};

class SearchWithProgress : public ::testing::TestWithParam<SearchRow> {};

TEST_P(SearchWithProgress, ACancelLeavesTextSelectionModifiedAndUndoAsTheyWere) {
    Searching s(GetParam().scene());
    showProgressAtOnce(s.form);
    const Outcome before = s.outcome();
    bool pressed = false;
    WhileProgress watch(s.form, [&](QProgressDialog& dialog) {
        if (pressed) return;
        pressed = true;
        EXPECT_TRUE(pressCancel(dialog));
    });
    s.run(GetParam().command);
    EXPECT_GT(watch.turns(), 0) << "the progress never ran events";
    EXPECT_EQ(s.outcome(), before);  // and no "not found" notice
}

TEST_P(SearchWithProgress, WithTheDialogShownTheOutcomeIsAsWithoutIt) {
    const Scene scene = GetParam().scene();
    Outcome plain;
    {
        Searching s(scene);
        WhileProgress watch(s.form, {});
        s.run(GetParam().command);
        EXPECT_EQ(watch.turns(), 0);
        plain = s.outcome();
    }
    Searching s(scene);
    showProgressAtOnce(s.form);
    WhileProgress watch(s.form, {});
    s.run(GetParam().command);
    EXPECT_GT(watch.turns(), 0);
    EXPECT_EQ(s.outcome(), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SearchWithProgress,
    ::testing::Values(SearchRow{"FindDown", Command::FindDown,
                                [] { return Scene{filler(kSearchSize) + "needle", 0}; }},
                      SearchRow{"FindUp", Command::FindUp,
                                [] { return Scene{"needle" + filler(kSearchSize), int32_t(kSearchSize) + 6}; }},
                      SearchRow{"FindNothing", Command::FindDown, [] { return Scene{filler(kSearchSize), 0}; }},
                      SearchRow{"ReplaceAll", Command::ReplaceAll,
                                [] {
                                    std::string text;
                                    while (text.size() < kSearchSize) text += filler(100000) + "needle";
                                    return Scene{text, 0};
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv
