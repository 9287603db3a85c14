// Save and load against real faults on real file systems. Each row loads a source, edits
// it, injects a fault, saves, checks what the user was told and what the source and the
// working copy hold, removes the fault and saves again.
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "SlovakText.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "base/Errors.h"
#include "platform/Application.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

using test::isoText;
using test::toEdit;
using test::toServer;

// The folder of a row: a small tmpfs of its own, owned by nobody so that a row can act as
// nobody and meet permission bits (root passes them all).
class Folder {
public:
    explicit Folder(size_t bytes) {
        fs::permissions(m_base.path().toStdString(), fs::perms(0755));
        m_path = m_base.path().toStdString() + "/fs";
        fs::create_directory(m_path);
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755,uid=65534,gid=65534";
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Folder() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    std::string path(const std::string& name) const { return m_path + "/" + name; }

private:
    QTemporaryDir m_base;
    std::string m_path;
    bool m_mounted = false;
};

// File access as nobody while it lives.
class ActingAsNobody {
public:
    ActingAsNobody() {
        ::setegid(kNogroup);
        ::seteuid(kNobody);
    }
    ~ActingAsNobody() {
        ::seteuid(0);
        ::setegid(0);
    }
};

struct Scene {
    Folder& folder;
    std::string source, copy;
    std::string oldIso, newIso;  // the source before, and what Save must make of it
};

enum class SourceAfter { Old, New };

struct Row {
    const char* name;
    size_t editedSize;
    std::function<void(Scene&)> setup;   // before the load, as root
    std::function<void(Scene&)> inject;  // after the edit, as root
    std::function<void(Scene&)> heal;    // as root
    const char* message;                 // the error the first Save shows; "" for none
    SourceAfter after;
    bool asksOverwrite = false;          // the source changed behind the window: Save asks first
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

void fill(Scene& s, size_t leaveFree) {
    fs::space_info space = fs::space(s.folder.path(""));
    size_t fill = space.available > leaveFree ? space.available - leaveFree : 0;
    std::ofstream(s.folder.path("filler"), std::ios::binary) << std::string(fill, 'f');
}

void unfill(Scene& s) {
    fs::remove(s.folder.path("filler"));
}

class SaveFaults : public ::testing::TestWithParam<Row> {};

TEST_P(SaveFaults, SourceIsOldOrWholeAndTheTextIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for its own file systems and users";
    const Row& row = GetParam();
    Folder folder(512 * 1024);
    ASSERT_TRUE(folder.mounted());
    Scene s{folder, folder.path("a.txt"), folder.path("a.txt~"), isoText(40 * 1024, 'o'), {}};
    {
        ActingAsNobody nobody;
        std::ofstream(s.source, std::ios::binary) << s.oldIso;
    }
    if (row.setup) row.setup(s);

    test::ScriptedPrompts prompts;
    TMainForm form;
    const std::string typed = toEdit(isoText(row.editedSize, 'n'));
    s.newIso = toServer(typed);
    {
        ActingAsNobody nobody;
        form.LoadFile(QString::fromStdString(s.source), true);
        setTextBytes(*form.EditWnd, typed);
    }
    row.inject(s);
    QString shown;
    if (row.asksOverwrite) prompts.choiceAnswers = {0};
    {
        ActingAsNobody nobody;
        try {
            form.mfSaveClick();
        } catch (const EInOutError& e) {
            shown = QString::fromStdString(e.what());
        }
    }
    EXPECT_EQ(shown.toStdString(), row.message);
    EXPECT_EQ(prompts.choices.size(), row.asksOverwrite ? 1 : 0) << prompts.choices.join('|').toStdString();
    EXPECT_TRUE(test::sameBytes(readBytes(s.source), row.after == SourceAfter::Old ? s.oldIso : s.newIso));
    EXPECT_TRUE(test::sameBytes(form.EditWnd->textBytes(), typed));
    if (row.after == SourceAfter::Old) {
        EXPECT_TRUE(form.EditWnd->isModified());  // closing still asks
        // The working copy holds the text unless the disk had no room for it.
        EXPECT_TRUE(fs::exists(s.copy));
        const std::string name = row.name;
        if (name != "DiskFullForTheWorkingCopy" && name != "WriteCutShort" && name != "UnwritableFolder") {
            EXPECT_TRUE(test::sameBytes(readBytes(s.copy), typed));
        }
    }

    if (row.heal) row.heal(s);
    {
        ActingAsNobody nobody;
        form.mfSaveClick();
    }
    EXPECT_TRUE(test::sameBytes(readBytes(s.source), s.newIso));
    EXPECT_FALSE(form.EditWnd->isModified());
}

const Row kRows[] = {
    {"DiskFullForTheWorkingCopy", 100 * 1024, nullptr, [](Scene& s) { fill(s, 20 * 1024); }, unfill, "Disk full",
     SourceAfter::Old},
    {"DiskFullForTheSource", 100 * 1024, nullptr, [](Scene& s) { fill(s, 150 * 1024); }, unfill, "Disk full",
     SourceAfter::Old},
    // Rewritten in place so the second name sees the text: room is reserved before the first byte.
    {"DiskFullForAHardLinkedSource", 100 * 1024,
     [](Scene& s) { fs::create_hard_link(s.source, s.folder.path("second name")); },
     [](Scene& s) { fill(s, 110 * 1024); }, unfill, "Disk full", SourceAfter::Old},
    {"WriteCutShort", 100 * 1024, nullptr,
     [](Scene&) {
         struct rlimit limit {50 * 1024, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &limit);
     },
     [](Scene&) {
         struct rlimit limit {RLIM_INFINITY, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &limit);
     },
     "I/O error 27", SourceAfter::Old},
    {"ReadOnlySource", 1000, nullptr, [](Scene& s) { ::chmod(s.source.c_str(), 0444); },
     [](Scene& s) { ::chmod(s.source.c_str(), 0644); }, "File access denied", SourceAfter::Old},
    // The working copy is never rewritten in place (a full disk would leave it empty): a folder
    // that takes no new file stops the save before the source.
    {"UnwritableFolder", 1000, nullptr, [](Scene& s) { ::chmod(s.folder.path("").c_str(), 0555); },
     [](Scene& s) { ::chmod(s.folder.path("").c_str(), 0755); }, "File access denied", SourceAfter::Old},
    {"SourceDeletedAfterLoad", 1000, nullptr, [](Scene& s) { fs::remove(s.source); }, nullptr, "",
     SourceAfter::New, true},
    {"SourceReplacedAfterLoad", 1000, nullptr,
     [](Scene& s) {
         ActingAsNobody nobody;
         std::ofstream(s.source + ".other") << "someone else's text";
         fs::rename(s.source + ".other", s.source);
     },
     nullptr, "", SourceAfter::New, true},
    {"WorkingCopyDeletedBeforeSave", 1000, nullptr, [](Scene& s) { fs::remove(s.copy); }, nullptr, "",
     SourceAfter::New},
};

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaults, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// One failure, one box: the pause save that then meets what the failed Save met says
// nothing more, and tells a failure of its own again once it has written the copy.
struct OneBoxRow {
    const char* name;
    std::function<void(Scene&)> inject, heal;
    const char* message;
};

void PrintTo(const OneBoxRow& row, std::ostream* out) {
    *out << row.name;
}

class FailedSaveBoxes : public ::testing::TestWithParam<OneBoxRow> {};

TEST_P(FailedSaveBoxes, OneForOneFailure) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for its own file systems and users";
    const OneBoxRow& row = GetParam();
    Folder folder(512 * 1024);
    ASSERT_TRUE(folder.mounted());
    Scene s{folder, folder.path("a.txt"), folder.path("a.txt~"), isoText(40 * 1024, 'o'), {}};
    {
        ActingAsNobody nobody;
        std::ofstream(s.source, std::ios::binary) << s.oldIso;
    }
    test::ScriptedPrompts prompts;
    TMainForm form;
    form.PauseSaveDelayMs = 1;
    form.PauseSaveIntervalMs = 0;
    form.show();  // the control reports changes as it paints them
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto typeThenWait = [&](const std::string& typed, const std::function<void()>& meanwhile) {
        ActingAsNobody nobody;
        form.EditWnd->setSelStart(0);  // in view: the control reports what it paints
        form.EditWnd->replaceSel(typed);  // the pause save is due
        if (meanwhile) meanwhile();
        QTest::qWait(100);
    };
    {
        ActingAsNobody nobody;
        form.LoadFile(QString::fromStdString(s.source), true);
    }
    row.inject(s);
    typeThenWait(toEdit(isoText(100 * 1024, 'n')), [&] { runGuarded([&] { form.mfSaveClick(); }); });
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(row.message)) << prompts.errors[0].toStdString();
    EXPECT_EQ(prompts.warnings, QStringList()) << "a second box for the same failure";

    row.heal(s);
    typeThenWait("kept ", nullptr);
    EXPECT_TRUE(test::sameBytes(readBytes(s.copy), form.EditWnd->textBytes()));
    fill(s, 20 * 1024);
    typeThenWait("lost ", nullptr);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].startsWith("The text could not be kept in the working copy: Disk full"))
        << prompts.warnings[0].toStdString();
    EXPECT_EQ(prompts.errors.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSaveBoxes,
    ::testing::Values(OneBoxRow{"DiskFull", [](Scene& s) { fill(s, 20 * 1024); }, unfill, "Disk full"},
                      OneBoxRow{"ReadOnlySource", [](Scene& s) { ::chmod(s.source.c_str(), 0444); },
                                [](Scene& s) { ::chmod(s.source.c_str(), 0644); }, "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the source is survives a save: a link, a second name, an owner, permission bits.
class SourceKinds : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files other owners";
    }
    test::ScriptedPrompts prompts;
    TMainForm form;
    QTemporaryDir dir;
    std::string path(const char* name) { return dir.path().toStdString() + "/" + name; }
    void loadEditSave(const std::string& source) {
        form.LoadFile(QString::fromStdString(source), true);
        setTextBytes(*form.EditWnd, "\x8A" "new");
        form.mfSaveClick();
    }
};

TEST_F(SourceKinds, SymbolicLinkStaysALink) {
    std::ofstream(path("real")) << "old";
    fs::create_symlink(path("real"), path("link"));
    loadEditSave(path("link"));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(readBytes(path("real")), "\xA9new");
}

TEST_F(SourceKinds, SecondHardLinkSeesTheNewText) {
    std::ofstream(path("a")) << "old text";
    fs::create_hard_link(path("a"), path("b"));
    loadEditSave(path("a"));
    EXPECT_EQ(readBytes(path("b")), "\xA9new");
}

TEST_F(SourceKinds, OwnerAndPermissionBitsAreKept) {
    std::ofstream(path("a")) << "old";
    ::chmod(path("a").c_str(), 0664);
    ::chown(path("a").c_str(), 4242, kNogroup);
    ::chown(dir.path().toUtf8().constData(), kNobody, kNogroup);
    {
        ActingAsNobody nobody;  // may write through the group, may not give files away
        loadEditSave(path("a"));
    }
    struct stat st {};
    ::stat(path("a").c_str(), &st);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(readBytes(path("a")), "\xA9new");
}

}  // namespace
}  // namespace kiv