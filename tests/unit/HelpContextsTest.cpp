// The shipped help file against the help contexts the program's windows use.
#include "platform/HelpFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace kiv {
namespace {

const QString Resources = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources");

// Every "helpContext" a layout gives a window, control, menu or menu entry.
std::set<int32_t> LayoutContexts() {
    std::set<int32_t> contexts;
    static const QRegularExpression property(
        QStringLiteral("<property name=\"helpContext\"[^>]*>\\s*<number>(\\d+)</number>"));
    for (const QFileInfo& ui : QDir(Resources + QStringLiteral("/ui")).entryInfoList({QStringLiteral("*.ui")})) {
        QFile file(ui.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ui.filePath().toStdString();
        auto matches = property.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) contexts.insert(matches.next().captured(1).toInt());
    }
    return contexts;
}

TEST(ShippedHelp, HasATopicForEveryHelpContext) {
    const HelpFile file = HelpFile::load(Resources + QStringLiteral("/KivEdit.Hlp"));
    std::set<int32_t> contexts = LayoutContexts();
    EXPECT_TRUE(contexts.count(21) && contexts.count(100)) << "the layouts were not read";
    // The windows' contexts, also those set in code rather than in a layout.
    for (int32_t c : {10, 21, 22, 23, 100, 200, 210, 220, 230, 240, 250, 300, 310, 320, 330, 340, 400, 410, 420, 430,
                      500, 510, 520, 530, 1000})
        contexts.insert(c);
    for (int32_t context : contexts) {
        const HelpTopic* topic = file.find(context);
        ASSERT_NE(topic, nullptr) << "no topic " << context;
        EXPECT_FALSE(topic->text.trimmed().isEmpty()) << "topic " << context << " is empty";
    }
}

}  // namespace
}  // namespace kiv
