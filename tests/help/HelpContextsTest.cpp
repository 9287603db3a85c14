// The shipped help file against the help contexts the program's windows use.
#include "help/HelpFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace kiv {
namespace {

// KIV_SOURCE_DIR has to be a string literal, since it is joined to "/resources" at compile time.
// The tests therefore read the source tree, whatever folder they are started from.
const QString Resources = QStringLiteral(KIV_SOURCE_DIR "/resources");

// Every "helpContext" a layout gives a window, control, menu or menu entry.
std::set<int32_t> LayoutContexts() {
    std::set<int32_t> contexts;
    // The layouts are searched as plain text, not parsed as XML. The \s* lets the number stand on
    // the line after the property tag, and only unsigned digits match.
    static const QRegularExpression property(
        QStringLiteral("<property name=\"helpContext\"[^>]*>\\s*<number>(\\d+)</number>"));
    for (const QFileInfo& ui : QDir(Resources + QStringLiteral("/ui")).entryInfoList({QStringLiteral("*.ui")})) {
        QFile file(ui.filePath());
        // An ASSERT_ macro returns without a value and so can't be used in a function that returns
        // a set; a file that fails to open is reported and the loop goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ui.filePath().toStdString();
        auto matches = property.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) contexts.insert(matches.next().captured(1).toInt());
    }
    return contexts;
}

TEST(ShippedHelp, HasATopicForEveryHelpContext) {
    const HelpFile file = HelpFile::load(Resources + QStringLiteral("/KivEdit.Hlp"));
    std::set<int32_t> contexts = LayoutContexts();
    // Has to come before the list below is inserted, because that list also holds 21 and 100 and
    // would hide an empty result, such as from a missing ui folder.
    EXPECT_TRUE(contexts.count(21) && contexts.count(100)) << "the layouts were not read";
    // The windows' contexts, also those set in code rather than in a layout.
    for (int32_t c : {10, 21, 22, 23, 100, 200, 210, 220, 230, 240, 250, 300, 310, 320, 330, 340, 400, 410, 420, 430,
                      500, 510, 520, 530, 1000})
        contexts.insert(c);
    for (int32_t context : contexts) {
        const HelpTopic* topic = file.find(context);
        // Stops at the first missing topic, because the next line dereferences the pointer.
        ASSERT_NE(topic, nullptr) << "no topic " << context;
        EXPECT_FALSE(topic->text.trimmed().isEmpty()) << "topic " << context << " is empty";
    }
}

// One claim about a topic: the text of the topic numbered context must contain says and must not
// contain saysNot. Both are compared with case and punctuation.
struct HelpSays {
    const char* name;
    int32_t context;
    const char* says;
    const char* saysNot;
};

class ShippedHelpText : public ::testing::TestWithParam<HelpSays> {};

// What the help tells a user must be what the program does.
TEST_P(ShippedHelpText, DescribesTheProgramAsItWorks) {
    const HelpSays& c = GetParam();
    const HelpFile file = HelpFile::load(Resources + QStringLiteral("/KivEdit.Hlp"));
    const HelpTopic* topic = file.find(c.context);
    ASSERT_NE(topic, nullptr);
    // The expected strings hold letters such as Š and ť, so they are decoded as UTF-8 before the
    // search. The whole topic text is printed on failure.
    EXPECT_TRUE(topic->text.contains(QString::fromUtf8(c.says))) << topic->text.toStdString();
    EXPECT_FALSE(topic->text.contains(QString::fromUtf8(c.saysNot))) << topic->text.toStdString();
}

// Each row pairs the right wording with a wrong one. For topic 24, the text has to say that F3
// shows the Find dialog, and fails if "repeats the last search" occurs anywhere in it. Rewording
// the help file means changing the matching row too. The names become part of the test names, so
// they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Topics, ShippedHelpText,
    ::testing::Values(
        HelpSays{"ConvertedLettersAsLetters", 11, "(Š, Ť, Ž, ľ, š, ť and ž)", "with caron"},
        HelpSays{"F3ShowsTheFindDialogInTheMenu", 22, "(F3): shows the Find dialog again", "after the first search"},
        HelpSays{"F3ShowsTheFindDialog", 24, "F3 (Find next in the menu) shows the Find dialog", "repeats the last search"},
        HelpSays{"EditorCloseStores", 200, "\"Close\" (Esc) stores the text of the item shown", "ends the editor."},
        HelpSays{"CloseStores", 250, "Stores the target text of the item shown, then closes", "Closes the Language"},
        HelpSays{"EditingKeys", 13, "Insert switches between inserting and overwriting", "duplicat"},
        HelpSays{"EnterOnAFocusedButton", 240, "unless another button has the focus", "Enter presses it."}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kiv
