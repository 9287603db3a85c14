// The dialog's list through its model: every name of a folder is listed by its bytes,
// shown as a person reads it, marked when it reads as ISO 8859-2, and sorted and
// filtered with the others.
#include "FolderFixture.h"

#include "base/Errors.h"
#include "filedialog/FolderReading.h"

#include <sys/wait.h>

#include <QSet>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include <pwd.h>

namespace kiv::test {
namespace {

// The utf8 flag settles two expectations: a true row must have an empty encoding column and no
// encoding in its spoken text, a false row must have both.
struct NameRow {
    const char* name;
    QByteArray bytes;
    QString shown;
    bool utf8;
};

class ListedName : public ::testing::TestWithParam<NameRow> {};

TEST_P(ListedName, IsListedByItsBytesAndShownAsRead) {
    const NameRow& row = GetParam();
    ByteFolder dir;
    dir.file(row.bytes);
    FolderModel model;
    ASSERT_TRUE(readWhole(model, dir.path()));
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex name = model.index(0, FolderModel::NameColumn);
    EXPECT_EQ(model.data(name, FolderModel::NameBytesRole).toByteArray(), row.bytes);
    EXPECT_EQ(model.data(name, Qt::DisplayRole).toString(), row.shown);
    const QString mark = model.data(model.index(0, FolderModel::EncodingColumn), Qt::DisplayRole).toString();
    EXPECT_EQ(mark, row.utf8 ? QString() : QStringLiteral("ISO 8859-2"));
    const QString spoken = model.data(name, Qt::AccessibleTextRole).toString();
    EXPECT_EQ(spoken.endsWith(QStringLiteral(", name in ISO 8859-2")), !row.utf8) << spoken.toStdString();
}

// Some literals are split because a hex escape takes every hex digit after it: "\xFF" "cd" in one
// piece would read as a single, too large escape. In IsoControlByte, 85 cannot start a UTF-8
// sequence, so the whole name reads as ISO 8859-2, where 85 is a control code and is shown
// escaped, while A9 is "Š".
INSTANTIATE_TEST_SUITE_P(
    Rows, ListedName,
    ::testing::Values(
        NameRow{"Utf8", "\xC5\xBD" "iados\xC5\xA5.txt", QStringLiteral("Žiadosť.txt"), true},
        NameRow{"Iso88592", "\xAEiados\xBB.txt", QStringLiteral("Žiadosť.txt"), false},
        // One byte that is no UTF-8 makes the whole name ISO 8859-2, also the bytes
        // around it that would be UTF-8 on their own (C3 A1 is "á" in UTF-8).
        NameRow{"InvalidInTheMiddle", "ab\xFF" "cd\xC3\xA1", QStringLiteral("ab˙cdĂĄ"), false},
        // ISO 8859-2 "Ĺą" is valid UTF-8 too: it reads as UTF-8.
        NameRow{"IsoThatIsValidUtf8", "\xC5\xB1", QStringLiteral("ű"), true},
        NameRow{"ControlCharacters", "a\x1B[31mb\nc\x7F", QStringLiteral("a\\x1B[31mb\\x0Ac\\x7F"), true},
        NameRow{"IsoControlByte", "\x85\xA9", QStringLiteral("\\x85Š"), false},
        NameRow{"BidiOverride", "\xE2\x80\xAEtxt.exe", QStringLiteral("<U+202E>txt.exe"), true},
        NameRow{"BidiMarkAndSeparator", "a\xE2\x80\x8F" "b\xE2\x80\xA8" "c", QStringLiteral("a<U+200F>b<U+2028>c"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the eight entries six pass the filter: "README.TXT" matches "*.txt" whatever its case, the
// folder "archiv.rtf" stays although no pattern fits it, and "obrázok.rtf" and the hidden name
// drop out.
TEST(FolderModel, NamesThatReadTheSameAreBothListedUtf8FirstAndFilteredTogether) {
    ByteFolder dir;
    dir.file("\xAEiados\xBB.txt");
    dir.file("\xC5\xBD" "iados\xC5\xA5.txt");
    dir.file("README.TXT");
    dir.file("zoznam.doc");
    dir.file("obr\xE1zok.rtf");
    dir.file(".skryt\xE9.txt");
    dir.folder("\xA9kola");
    dir.folder("archiv.rtf");
    FolderModel model;
    model.setNamePatterns(QStringLiteral("*.txt; *.doc"));
    ASSERT_TRUE(readWhole(model, dir.path()));
    // Folders first whatever the filter; names in the order a person reads them.
    EXPECT_EQ(shownNames(model), (QStringList{QStringLiteral("archiv.rtf"), QStringLiteral("Škola"),
                                              QStringLiteral("README.TXT"), QStringLiteral("zoznam.doc"),
                                              QStringLiteral("Žiadosť.txt"), QStringLiteral("Žiadosť.txt")}))
        << shownNames(model).join(QLatin1Char('|')).toStdString();
    // Both names show as "Žiadosť.txt", so only their bytes tell the rows apart. The tie puts the
    // UTF-8 name first, here rows 4 and 5.
    const int utf8Row = model.rowOfName("\xC5\xBD" "iados\xC5\xA5.txt");
    const int isoRow = model.rowOfName("\xAEiados\xBB.txt");
    EXPECT_EQ(isoRow, utf8Row + 1);
    EXPECT_EQ(model.entry(1).kind, EntryKind::Folder);

    // There is no second wait from here on: a change of the hidden flag or the patterns must show
    // in the rows at once, from entries already read. The hidden name still has to pass "*.txt",
    // which it does.
    model.setShowHidden(true);
    EXPECT_GE(model.rowOfName(".skryt\xE9.txt"), 0);
    model.setNamePatterns(QStringLiteral("*"));
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_GE(model.rowOfName("obr\xE1zok.rtf"), 0);
}

TEST(FolderModel, LinksShowWhatTheyPointTo) {
    ByteFolder dir;
    dir.file("text.txt");
    dir.folder("sub");
    dir.link("to-text", "text.txt");
    dir.link("to-sub", "sub");
    dir.link("to-nothing", "missing");
    FolderModel model;
    ASSERT_TRUE(readWhole(model, dir.path()));
    ASSERT_EQ(model.rowCount(), 5);
    // Looks rows up by name, since the order mixes links with what they point to. The row count
    // asserted above comes first, so that a missing entry ends the test before any lookup.
    auto entry = [&](const char* name) { return model.entry(model.rowOfName(name)); };
    EXPECT_TRUE(entry("to-text").link);
    EXPECT_EQ(entry("to-text").kind, EntryKind::File);
    EXPECT_EQ(entry("to-sub").kind, EntryKind::Folder);
    EXPECT_LT(model.rowOfName("to-sub"), model.rowOfName("text.txt")) << "a link to a folder lists among the folders";
    EXPECT_TRUE(entry("to-nothing").brokenLink);
    // A link without a target is still listed, but as neither file nor folder.
    EXPECT_EQ(entry("to-nothing").kind, EntryKind::Other);
    EXPECT_FALSE(entry("text.txt").link);
    const QString spoken = model.data(model.index(model.rowOfName("to-sub"), 0), Qt::AccessibleTextRole).toString();
    EXPECT_EQ(spoken, QStringLiteral("to-sub, folder, link"));
}

TEST(FolderModel, AFolderThatCannotBeReadSaysWhyAndListsNothing) {
    ByteFolder dir;
    dir.file("a-file");
    FolderModel model;
    // A read that fails also ends as complete, so readWhole succeeds here and the failure shows
    // only in error() and the empty list.
    ASSERT_TRUE(readWhole(model, dir.at("gone")));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.error().toStdString(), dir.at("gone").toStdString() + ": File not found");
    // A plain file given as the folder yields the same message as a missing one.
    ASSERT_TRUE(readWhole(model, dir.at("a-file")));
    EXPECT_EQ(model.error().toStdString(), dir.at("a-file").toStdString() + ": File not found");
    // The same model is used again, so this also shows that a good read clears the error the last
    // one left.
    ASSERT_TRUE(readWhole(model, dir.path()));
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(model.rowCount(), 1);
}

// Permission bits do not stop root: the read runs in a child that is nobody.
TEST(FolderReading, AFolderWithoutReadPermissionIsRefused) {
    ByteFolder dir;
    dir.folder("\xAEiadosti");
    const QByteArray locked = dir.at("\xAEiadosti");
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    // QTemporaryDir makes its folder for the owner alone. Without this, nobody would already be
    // stopped at the parent, and the locked folder itself would not be tested.
    ASSERT_EQ(::chmod(dir.path().constData(), 0755), 0);
    // The child leaves only through _exit on the paths below, so it neither runs the ByteFolder
    // destructor, which would remove the folder under the parent, nor reports test results a
    // second time.
    const pid_t pid = fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            // The group is changed before the user: once the process has given up root, setgid to
            // another group would be refused.
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) _exit(3);
        }
        try {
            ReadFolder(locked, [](std::vector<FolderEntry>&&) { return true; });
        } catch (const EInOutError& e) {
            // Cuts the last 8 bytes, AE and the seven letters of "iadosti", and puts the name back
            // in UTF-8: the error must carry the readable name, not the bytes on disk.
            const std::string expected = locked.left(locked.size() - 8).toStdString() + "\xC5\xBD" "iadosti";
            _exit(std::string(e.what()) == "File access denied" && e.detail() == expected ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read, 2: another error, 3: could not become nobody";
}

TEST(FolderReading, EntriesArriveInGrowingBatchesAndAllOfThemOnce) {
    ByteFolder dir;
    for (int i = 0; i < 3000; ++i) dir.file(QByteArray("n\xE1zov-") + QByteArray::number(i));
    std::vector<size_t> batches;
    QSet<QByteArray> names;
    ReadFolder(dir.path(), [&](std::vector<FolderEntry>&& batch) {
        batches.push_back(batch.size());
        // The set folds repeated names, so a size of 3000 means that none is missing.
        for (const FolderEntry& e : batch) names.insert(e.name);
        return true;
    });
    EXPECT_EQ(names.size(), 3000);
    ASSERT_GE(batches.size(), 2u);
    EXPECT_LE(batches.front(), 256u);
    // At most 19 batches for 3000 names means 158 or more in a batch on average.
    EXPECT_LT(batches.size(), 20u) << "batches should grow with what has been read";

    FolderModel model;
    ASSERT_TRUE(readWhole(model, dir.path()));
    EXPECT_EQ(model.rowCount(), 3000);
}

// Names come first; sizes and times follow, and what a link points to (a round trip to
// the server on a share).
TEST(FolderReading, SizesTimesAndLinkTargetsFollowTheNames) {
    ByteFolder dir;
    dir.file("\xAEiados\xBB.txt", "12345");
    dir.file("b", "");
    dir.folder("sub");
    dir.link("to-it", "\xAEiados\xBB.txt");
    dir.link("to-sub", "sub");
    std::vector<FolderEntry> entries;
    std::map<size_t, EntryDetails> details;
    // The first receiver takes the names, the second the details. An index in the details is the
    // position of its entry in the order the names arrived, which is why entries are collected
    // without sorting.
    ReadFolder(
        dir.path(),
        [&](std::vector<FolderEntry>&& batch) {
            EXPECT_TRUE(details.empty()) << "a name after the details";
            for (FolderEntry& e : batch) entries.push_back(std::move(e));
            return true;
        },
        [&](std::vector<EntryDetails>&& batch) {
            // emplace reports false for an index already present, so details given twice for one
            // entry fail here.
            for (const EntryDetails& d : batch) EXPECT_TRUE(details.emplace(d.index, d).second);
            return true;
        });
    ASSERT_EQ(entries.size(), 5u);
    ASSERT_EQ(details.size(), 5u);
    std::map<std::string, std::pair<EntryKind, qint64>> found;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Until the details arrive a link counts as a file, even "to-sub", which points to a
        // folder. Its kind becomes Folder only in the details, as checked below.
        EXPECT_EQ(entries[i].kind, entries[i].name == "sub" ? EntryKind::Folder : EntryKind::File)
            << "listed first as " << entries[i].name.toStdString();
        found[entries[i].name.toStdString()] = {details.at(i).kind, details.at(i).size};
    }
    EXPECT_EQ(found.at("\xAEiados\xBB.txt"), std::make_pair(EntryKind::File, qint64{5}));
    // The size is that of the target, 5 bytes, not the length of the link's own text.
    EXPECT_EQ(found.at("to-it"), std::make_pair(EntryKind::File, qint64{5}));
    EXPECT_EQ(found.at("b"), std::make_pair(EntryKind::File, qint64{0}));
    EXPECT_EQ(found.at("to-sub").first, EntryKind::Folder);

    FolderModel model;
    ASSERT_TRUE(readWhole(model, dir.path()));
    const int row = model.rowOfName("\xAEiados\xBB.txt");
    // isComplete covers the details too: once readWhole returns, the row already has its size.
    EXPECT_TRUE(model.entry(row).detailed);
    EXPECT_EQ(model.entry(row).size, 5);
    EXPECT_FALSE(model.data(model.index(row, FolderModel::SizeColumn), Qt::DisplayRole).toString().isEmpty());
}

TEST(FolderReading, StopsWhenTheReceiverStops) {
    ByteFolder dir;
    for (int i = 0; i < 1000; ++i) dir.file(QByteArray::number(i));
    int calls = 0;
    ReadFolder(dir.path(), [&](std::vector<FolderEntry>&&) {
        ++calls;
        return false;
    });
    // A batch holds far fewer than 1000 names at the start, so a reader that ignored the false
    // would call again.
    EXPECT_EQ(calls, 1);
}

TEST(FolderModel, ANewFolderReplacesTheOneStillBeingRead) {
    ByteFolder big, small;
    for (int i = 0; i < 5000; ++i) big.file(QByteArray("big-") + QByteArray::number(i));
    small.file("only");
    FolderModel model;
    // Starts the read without waiting for it. The 5000 names make it likely that it is still under
    // way when the next folder is set.
    model.setFolder(big.path());
    ASSERT_TRUE(readWhole(model, small.path()));
    QTest::qWait(200);  // anything the first read still posts must not arrive
    EXPECT_EQ(shownNames(model), QStringList{QStringLiteral("only")});
    EXPECT_EQ(model.folder(), small.path());
}

// A share that stops answering halfway through a folder: what was read shows, the window
// goes on, and another folder can be listed meanwhile.
TEST(FolderModel, AStalledShareDoesNotHoldTheWindow) {
    ByteFolder share, local;
    for (int i = 0; i < 600; ++i) share.file(QByteArray::number(i));
    local.file("here");
    std::mutex mutex;
    std::condition_variable resumed;
    bool answering = false;
    std::atomic<int> read{0};
    // The hook is called during the reading and blocks there, away from the thread that runs this
    // test and its event loop; hence the atomic counter and the condition variable.
    SetFolderReadPause([&](const QByteArray& folder) {
        // The folder is compared first, so reads of the other folder neither count nor wait. For
        // the share, calls 1 to 299 return at once and the 300th waits until answering is set;
        // later calls find it set and pass.
        if (folder != share.path() || ++read < 300) return;
        std::unique_lock lock(mutex);
        resumed.wait(lock, [&] { return answering; });
    });
    FolderModel model;
    model.setFolder(share.path());
    // These checks are EXPECT, not ASSERT: a return here would skip the release of the waiting
    // read and leave the hook with references to locals that are gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() >= 256; }, 5000)) << "what was read does not show";
    EXPECT_FALSE(model.isComplete());
    FolderModel other;
    EXPECT_TRUE(readWhole(other, local.path()));
    EXPECT_EQ(shownNames(other), QStringList{QStringLiteral("here")});
    {
        // The flag changes under the mutex, so the waiting read cannot test it, miss the change
        // and then sleep through the notification.
        std::lock_guard lock(mutex);
        answering = true;
    }
    resumed.notify_all();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.isComplete(); }, 5000));
    EXPECT_EQ(model.rowCount(), 600);
    // Removed only after the read has ended, and before the mutex and the other captured locals go
    // out of scope.
    SetFolderReadPause(nullptr);
}

}  // namespace
}  // namespace kiv::test
