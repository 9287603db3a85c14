// Save as into a subfolder that another member of the team made and so owns: mallory makes
// minutes/ in the team folder, alice saves her text as minutes/report.txt in the real window.
// Whatever mallory does at that name while alice decides, or in a loop while alice saves,
// alice's private files are never written: the question is about the file that will be
// written, and no link of mallory's is written through, at the Save as or at a later Save.
#include "editor/Main.h"
#include "base/Errors.h"
#include "ScriptedPrompts.h"
#include "TeamFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::as;
using test::kAlice;
using test::kMallory;
using test::kTeam;
using test::readBytes;
using test::writeAs;

constexpr int kTries = 20;

// alice's answers: yes to every question, except the one that says the text would go into
// the file a link points to (that one names the file: she would never take it for hers).
class AlicesAnswers : public test::ScriptedPrompts {
public:
    std::function<void()> whileAsked;  // mallory's step while the question is up
    int choose(QWidget*, const QString&, const QString& text, const QStringList&, int, int) override {
        choices << text;
        if (whileAsked) std::exchange(whileAsked, nullptr)();
        return text.contains(QLatin1String("Replace the file it points to?")) ? 1 : 0;
    }
};

// The subfolders mallory may make: a plain one any member writes, and a sticky one, where
// links of its owner's are followed, so that only the held target stands between. In the
// sticky one alice cannot put her file in place of mallory's name: that Save is refused.
struct MembersFolder {
    const char* name;
    mode_t mode;
    bool nameTaken;  // whether alice's file can take the name of mallory's
};

const MembersFolder kFolders[] = {{"Plain", 02775, true}, {"Sticky", 03775, false}};

void PrintTo(const MembersFolder& folder, std::ostream* out) {
    *out << folder.name;
}

class SaveAsIntoAMembersFolder : public ::testing::TestWithParam<MembersFolder> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the members of a team";
        scene = std::make_unique<test::TeamScene>();
        before = readBytes(privateFile());
    }
    std::string privateFile() const { return scene->home("bashrc"); }
    // mallory's new subfolder of the team folder.
    std::string makeMinutes(const std::string& name) const {
        const std::string folder = scene->shared(name);
        as(kMallory, [&] {
            fs::create_directory(folder);
            ::chmod(folder.c_str(), GetParam().mode);
        });
        return folder;
    }
    // Runs a command of alice's window as alice; a refusal is the default error display's.
    void asAlice(const std::function<void()>& command) {
        as(kAlice, [&] {
            try {
                command();
            } catch (const Exception&) {
                ++refused;
            }
        });
    }

    std::unique_ptr<test::TeamScene> scene;
    std::string before;
    int refused = 0;
};

TEST_P(SaveAsIntoAMembersFolder, ALinkSwappedInWhileTheReplaceQuestionIsUpIsNeverWrittenThrough) {
    const std::string report = makeMinutes("minutes") + "/report.txt";
    writeAs(kMallory, report, "mallory's minutes\n", 0664);
    AlicesAnswers prompts;
    prompts.whileAsked = [&] {
        test::meanwhile(kAlice, kMallory, [&] {
            fs::rename(report, report + ".aside");
            fs::create_symlink(privateFile(), report);
        });
    };
    TMainForm form;
    form.EditWnd->replaceSel("alice's report\n");
    prompts.fileAnswers = {QString::fromStdString(report)};
    asAlice([&] { form.mfSaveAsClick(); });
    ASSERT_FALSE(prompts.choices.isEmpty());
    EXPECT_TRUE(prompts.choices.first().startsWith(QString::fromStdString(report) + " already exists."))
        << prompts.choices.first().toStdString();
    EXPECT_EQ(readBytes(privateFile()), before) << "at the Save as";
    if (!GetParam().nameTaken) {
        EXPECT_EQ(refused, 1);
        EXPECT_TRUE(form.EditWnd->isModified());
        return;
    }
    for (int save = 0; save < 2; ++save) {
        form.EditWnd->replaceSel("more\n");
        asAlice([&] { form.mfSaveClick(); });
        EXPECT_EQ(readBytes(privateFile()), before) << "at Save " << save;
    }
    EXPECT_FALSE(fs::is_symlink(report));
    EXPECT_EQ(readBytes(report), form.EditWnd->textBytes()) << "the text where alice saved it";
}

// mallory's process: puts a link to target at path and takes it away again, until killed.
class Flipper {
public:
    Flipper(const std::string& path, const std::string& target) {
        m_pid = ::fork();
        if (m_pid != 0) return;
        const gid_t groups[] = {kMallory.group, kTeam};
        if (::setgroups(2, groups) != 0 || ::setresgid(kMallory.group, kMallory.group, kMallory.group) != 0 ||
            ::setresuid(kMallory.uid, kMallory.uid, kMallory.uid) != 0)
            ::_exit(2);
        // Each state held about as long as the other, so that one look at the name finds
        // either, and a second look a moment later either again.
        const struct timespec dwell {0, 20000};
        for (;;) {
            if (::symlink(target.c_str(), path.c_str()) == 0) {
                ::nanosleep(&dwell, nullptr);
                ::unlink(path.c_str());
            }
            ::nanosleep(&dwell, nullptr);
        }
    }
    ~Flipper() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid;
};

TEST_P(SaveAsIntoAMembersFolder, ALinkFlippingAtAnEmptyNameIsNeverWrittenThrough) {
    AlicesAnswers prompts;
    int saved = 0;
    for (int run = 0; run < kTries; ++run) {
        const std::string report = makeMinutes("minutes" + std::to_string(run)) + "/report.txt";
        Flipper mallory(report, privateFile());
        TMainForm form;
        form.EditWnd->replaceSel("alice's report\n");
        prompts.fileAnswers = {QString::fromStdString(report)};
        asAlice([&] { form.mfSaveAsClick(); });
        ASSERT_EQ(readBytes(privateFile()), before) << "Save as, run " << run;
        if (form.EditWnd->isModified()) continue;
        ++saved;
        form.EditWnd->replaceSel("more\n");
        asAlice([&] { form.mfSaveClick(); });
        ASSERT_EQ(readBytes(privateFile()), before) << "the next Save, run " << run;
    }
    std::cout << GetParam().name << ": " << kTries << " tries, " << saved << " saved, " << refused << " refused, "
              << prompts.choices.size() << " questions\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveAsIntoAMembersFolder, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv
