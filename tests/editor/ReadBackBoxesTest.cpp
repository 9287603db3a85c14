// The boxes about characters that read differently in the file: what each says, and what
// each answer leaves in the file and in the window.
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "codepage/ReadBack.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "TempStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace kiv {
namespace {

using test::readBytes;

// Gives the bytes a save should write, by passing each one through the save map. The cast to
// unsigned char keeps bytes from 0x80 up from becoming negative indexes where char is signed.
std::string toServer(std::string s) {
    for (char& c : s) c = static_cast<char>(ToServerCode[static_cast<unsigned char>(c)]);
    return s;
}

// The values from 0 up are the button indexes handed to choiceAnswers. kNoBox is never queued: it
// marks a row that expects no box at all.
enum Answer { kNoBox = -1, kSaveAnyway = 0, kShow = 1, kCancel = 2 };

struct SaveRow {
    const char* name;
    std::string typed;  // Windows-1250, typed at the start of an empty file
    Answer answer;
    const char* says;  // a line the box holds
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const SaveRow& row, std::ostream* out) {
    *out << row.name;
}

class SaveBox : public ::testing::TestWithParam<SaveRow> {};

// Types the row's text into an empty file, saves it, and compares the file, the modified flag and
// the selection with what the given answer promises.
TEST_P(SaveBox, AppearsOnlyForAffectedTextAndEachAnswerDoesWhatItSays) {
    const SaveRow& row = GetParam();
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    const std::string source = dir.write("a.txt", "");
    form.LoadFile(QString::fromStdString(source), true);
    form.EditWnd->replaceSel(row.typed);
    if (row.answer != kNoBox) prompts.choiceAnswers = {row.answer};
    form.mfSaveClick();

    ASSERT_EQ(prompts.choices.size(), row.answer == kNoBox ? 0 : 1);
    if (row.answer != kNoBox) {
        EXPECT_TRUE(prompts.choices[0].contains(QString::fromUtf8(row.says))) << prompts.choices[0].toStdString();
    }
    // Show and Cancel both stop the save: the file stays empty as it was created, and the text
    // stays modified.
    const bool saved = row.answer == kNoBox || row.answer == kSaveAnyway;
    EXPECT_EQ(readBytes(source), saved ? toServer(row.typed) : "") << "Save anyway writes the save map's bytes";
    EXPECT_EQ(form.EditWnd->isModified(), !saved);
    if (row.answer == kShow) {
        EXPECT_EQ(form.EditWnd->selLength(), 1);
        // The selected byte must be one that the save would change, not just any single character.
        EXPECT_TRUE(readback::savedDiffers(static_cast<unsigned char>(form.EditWnd->selTextBytes()[0])));
    }
}

// Literals are split after a hex escape because the escape would otherwise take in a following
// letter such as "a" or "A" as another hex digit. The last row types seven affected characters;
// five are listed, which leaves the "2 more" it expects.
const SaveRow kSaveRows[] = {
    {"SevenLettersOnly", "\x8A\x9D" "astn\xFD \x9E" "iak, \xBE" "ad", kNoBox, ""},
    {"QuotesBecomeControlCharacters", "\x84" "Ahoj\x93", kSaveAnyway,
     "line 1, column 1: \"„\" becomes a control character"},
    {"CapitalLWithCaronBecomesZWithAcute", "ok\r\n\xBC" "udo", kShow, "line 2, column 1: \"Ľ\" becomes \"ź\""},
    {"EuroSign", "5 \x80", kCancel, "\"€\" becomes a control character"},
    {"ManyListFiveAndCountTheRest", "\x84\x93\x96\x97\x80\xBC\xA5", kSaveAnyway, "… and 2 more."},
};

INSTANTIATE_TEST_SUITE_P(Rows, SaveBox, ::testing::ValuesIn(kSaveRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A Slovak file whose own "Ľ" (0xA5) the editor shows as "Ą": Save tells only of what the
// editing brought in, never of the file's own characters going back as the bytes they were.
struct EditRow {
    const char* name;
    std::function<void(EditControl&)> edit;
    // The number of lines is also the count the box must state, so list one line for each affected
    // character.
    QStringList named;  // the lines the box holds; empty: no box
};

void PrintTo(const EditRow& row, std::ostream* out) {
    *out << row.name;
}

class SaveBoxAfterEdits : public ::testing::TestWithParam<EditRow> {};

// The text is 41 bytes long, with 0xA5 at offsets 0 and 10. The columns expected below count from
// 1, so text added at the end starts at column 42.
const std::string kSlovak = "\xA5ubom\xEDr a \xA5ubica boli v \xA9tudentskom dome.";  // ISO 8859-2

// Loads the Slovak text, applies one edit and saves. The box must name the characters that the
// edit brought in and leave out the file's own.
TEST_P(SaveBoxAfterEdits, NamesOnlyWhatTheEditingBroughtIn) {
    const EditRow& row = GetParam();
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    const std::string source = dir.write("mena.txt", kSlovak);
    prompts.choiceAnswers = {0};  // OK to the Open box
    form.LoadFile(QString::fromStdString(source), true);
    // Forgets the Open box, so that the count after the save covers Save boxes alone.
    prompts.choices.clear();
    row.edit(*form.EditWnd);
    if (!row.named.isEmpty()) prompts.choiceAnswers = {kSaveAnyway};
    form.mfSaveClick();
    ASSERT_EQ(prompts.choices.size(), row.named.isEmpty() ? 0 : 1) << prompts.choices.join('|').toStdString();
    for (const QString& line : row.named) EXPECT_TRUE(prompts.choices[0].contains(line)) << prompts.choices[0].toStdString();
    if (!row.named.isEmpty()) {
        EXPECT_TRUE(prompts.choices[0].contains(QStringLiteral("holds %1 character(s)").arg(row.named.size())));
    }
    // Holds for every row: either no box came and the save went through, or the box was answered
    // with Save anyway.
    EXPECT_FALSE(form.EditWnd->isModified());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SaveBoxAfterEdits,
    ::testing::Values(
        EditRow{"TheFilesOwnCharactersTypedAfter",
                [](EditControl& e) {
                    e.setSelStart(e.textLength());
                    e.replaceSel(" Koniec.");
                },
                {}},
        EditRow{"TextTypedBeforeTheFilesOwnMovesThem",
                [](EditControl& e) {
                    // The four new characters push the file's own 0xA5 from offsets 0 and 10 to 4
                    // and 14. They must still count as the file's own, so remembering fixed
                    // offsets would not be enough.
                    e.setSelStart(0);
                    e.replaceSel("Pan ");
                },
                {}},
        EditRow{"ATypedAAndAQuote",
                [](EditControl& e) {
                    // The space lands in column 42, 0xA5 in 43, another space in 44 and 0x84 in
                    // 45.
                    e.setSelStart(e.textLength());
                    e.replaceSel(" \xA5 \x84");
                },
                {QStringLiteral("line 1, column 43: \"Ą\" becomes \"Ľ\""),
                 QStringLiteral("line 1, column 45: \"„\" becomes a control character")}},
        EditRow{"APastedLineHoldingTheSameCharacter",
                [](EditControl& e) {
                    e.setSelStart(e.textLength());
                    e.replaceSel("\r\n\xA5udov\xEDt");
                },
                {QStringLiteral("line 2, column 1: \"Ą\" becomes \"Ľ\"")}},
        EditRow{"TheFilesOwnCharacterCutAndPasted",
                [](EditControl& e) {
                    // Pasting counts as bringing a character in, even one cut from this same file.
                    // The cut leaves 40 characters, so the pasted one stands in column 41.
                    e.setSelStart(0);
                    e.setSelLength(1);
                    e.cut();
                    e.setSelStart(e.textLength());
                    e.paste();
                },
                {QStringLiteral("line 1, column 41: \"Ą\" becomes \"Ľ\"")}},
        EditRow{"TheFilesOwnCharacterDeletedAndUndone",
                [](EditControl& e) {
                    // Undo has to bring back the mark that this character came from the file, not
                    // only its byte.
                    e.setSelStart(0);
                    e.setSelLength(1);
                    e.deleteSelection();
                    e.undo();
                },
                {}},
        EditRow{"TheFilesOwnCharacterTypedOverAndUndone",
                [](EditControl& e) {
                    // Offset 10 is the second 0xA5, so this checks a character inside the text and
                    // a replacement rather than a plain deletion.
                    e.setSelStart(10);
                    e.setSelLength(1);
                    e.replaceSel("\x84");
                    e.undo();
                },
                {}},
        EditRow{"ATypedCharacterDeletedAndUndone",
                [](EditControl& e) {
                    // The reverse of the undo cases above: a typed character that undo brings back
                    // still counts as typed, and is named in column 42.
                    e.setSelStart(e.textLength());
                    e.replaceSel("\xA5");
                    e.setSelStart(e.textLength() - 1);
                    e.setSelLength(1);
                    e.deleteSelection();
                    e.undo();
                },
                {QStringLiteral("line 1, column 42: \"Ą\" becomes \"Ľ\"")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveBox, DoesNotComeBackForTheSameCharactersInTheSamePlace) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    const std::string source = dir.write("a.txt", "");
    form.LoadFile(QString::fromStdString(source), true);
    form.EditWnd->replaceSel("\x84" "Ahoj\x93");
    // One answer serves both saves below, as the second one must not ask.
    prompts.choiceAnswers = {kSaveAnyway};
    form.mfSaveClick();
    form.EditWnd->replaceSel("!");  // at the end: the quotes stay where they were
    form.mfSaveClick();
    EXPECT_EQ(prompts.choices.size(), 1);
    form.EditWnd->setSelStart(0);
    // Inserting at the start adds an affected character and shifts the two quotes by one, so the
    // earlier answer no longer covers this text.
    form.EditWnd->replaceSel("\xBC");  // a new one, and the others move
    prompts.choiceAnswers = {kCancel};
    form.mfSaveClick();
    EXPECT_EQ(prompts.choices.size(), 2);
}

struct OpenRow {
    const char* name;
    std::string iso;  // the file
    const char* says;  // "" when no box comes
};

void PrintTo(const OpenRow& row, std::ostream* out) {
    *out << row.name;
}

class OpenBox : public ::testing::TestWithParam<OpenRow> {};

// Opens a file with the row's bytes and checks the box, then that the window holds exactly what
// the load map makes of them, still unmodified.
TEST_P(OpenBox, SaysWhichBytesShowAsOtherCharactersAndLoadsThemAsTheyAre) {
    const OpenRow& row = GetParam();
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    const std::string source = dir.write("a.txt", row.iso);
    const bool box = *row.says != '\0';
    if (box) prompts.choiceAnswers = {1};  // Show
    form.LoadFile(QString::fromStdString(source), true);
    ASSERT_EQ(prompts.choices.size(), box ? 1 : 0);
    std::string shown = row.iso;
    for (char& c : shown) c = static_cast<char>(ToEditCode[static_cast<unsigned char>(c)]);
    EXPECT_EQ(form.EditWnd->textBytes(), shown);
    EXPECT_FALSE(form.EditWnd->isModified());
    // Rows without a box end here; the rest is about the box's text and the Show answer.
    if (!box) return;
    EXPECT_TRUE(prompts.choices[0].contains(QString::fromUtf8(row.says))) << prompts.choices[0].toStdString();
    EXPECT_EQ(form.EditWnd->selLength(), 1) << "Show selects the first of them";
}

// The rows cover a letter that the maps carry both ways, one shown as another letter, a byte that
// Save would change, and one that only looks different. The number before × counts occurrences:
// 0xA5 stands twice in the second row.
const OpenRow kOpenRows[] = {
    {"SlovakText", "\xA9\xBB" "astn\xFD \xBE" "iak, \xB5" "ad", ""},
    {"LetterTheMapLeavesAlone", "x \xA5ubo \xA5" "ubo", "\"Ľ\" shows as \"Ą\" (2×)"},
    {"Windows1250ByteThatSaveWouldChange", "a\x8A",
     "byte 0x8A (a control character in ISO 8859-2) shows as \"Š\" and Save writes it as 0xA9 (1×)"},
    {"ControlByteThatStays", "a\x84", "byte 0x84 (a control character in ISO 8859-2) shows as \"„\" (1×)"},
};

INSTANTIATE_TEST_SUITE_P(Rows, OpenBox, ::testing::ValuesIn(kOpenRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening files one after the other in one window: the box comes once per file and finding.
struct ReopenStep {
    const char* file;
    std::string iso;  // what the file holds at this open
    bool box;
};

TEST(OpenBox, ComesOncePerFileUntilTheFileHoldsACharacterItDidNotHold) {
    // What matters is which characters the file holds, not how many or in what order: a box comes
    // for a new file name or a newly found character. The running total of boxes is 1, 1, 1, 2, 3,
    // 3.
    const ReopenStep steps[] = {
        {"mena.txt", "\xA5ubom\xEDr a \xA5ubica", true},  // "Ľ" shows as "Ą"
        {"mena.txt", "\xA5ubom\xEDr a \xA5ubica", false},  // the same file again
        {"mena.txt", "\xA5ubica", false},                   // fewer of them
        {"ine.txt", "\xA5ubica", true},                     // another file
        {"mena.txt", "\xA5ubica \xA6tefan", true},          // now also "Ś", which shows as "¦"
        {"mena.txt", "\xA6tefan \xA5ubica", false},
    };
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    size_t boxes = 0;
    for (const ReopenStep& step : steps) {
        const std::string source = dir.write(step.file, step.iso);
        if (step.box) prompts.choiceAnswers = {0};
        form.LoadFile(QString::fromStdString(source), true);
        // Adds 1 or 0. The recorded choices are never cleared, so the total is compared after each
        // open.
        boxes += step.box;
        ASSERT_EQ(prompts.choices.size(), boxes) << step.file << " holding " << step.iso;
        if (step.box) {
            EXPECT_TRUE(prompts.choices.back().endsWith("You will not be told again for this file unless this changes."))
                << prompts.choices.back().toStdString();
        }
        EXPECT_FALSE(form.EditWnd->isModified());
        form.mfNewClick();
        std::filesystem::remove(source + "~");  // as closing the window leaves it
    }
}

// The box's promise outlives the window: each window here is a start of the program.
TEST(OpenBox, ItsPromiseHoldsAcrossStartsWhateverNameReachesTheFile) {
    test::TempStore store;
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    const std::string source = dir.write("mena.txt", "\xA5ubom\xEDr a \xA5ubica");
    std::filesystem::create_symlink(source, dir.path("link.txt"));
    // The form lives only inside this call, so whatever the next call still knows must have been
    // kept outside the window.
    auto start = [&](const std::string& path) {
        TMainForm form;
        form.LoadFile(QString::fromStdString(path), true);
        // Each content used here begins with 0xA5, so this shows that the file was loaded even
        // when no box came.
        EXPECT_EQ(form.EditWnd->textBytes()[0], '\xA5');
        form.mfNewClick();
        // Resolves the link first, because the copy lies beside the real file and not beside
        // link.txt.
        std::filesystem::remove(std::filesystem::canonical(path).string() + "~");  // as closing the window leaves it
    };
    prompts.choiceAnswers = {0};
    start(source);
    ASSERT_EQ(prompts.choices.size(), 1);
    start(source);
    // The link leads to the same file, so the answer given under the other name must hold here
    // too.
    start(dir.path("link.txt"));
    EXPECT_EQ(prompts.choices.size(), 1);

    dir.write("mena.txt", "\xA5ubica \xA6tefan");  // now also "Ś", which shows as "¦"
    prompts.choiceAnswers = {0};
    start(source);
    EXPECT_EQ(prompts.choices.size(), 2);
    start(source);
    EXPECT_EQ(prompts.choices.size(), 2);

    // The file is unchanged since the last start, so only the change of store can bring the box
    // back.
    test::TempStore another;  // the record lives in the store
    prompts.choiceAnswers = {0};
    start(source);
    EXPECT_EQ(prompts.choices.size(), 3);
}

}  // namespace
}  // namespace kiv
