// Typed names and paths back to the bytes on disk, and the places beside the list.
#include "FolderFixture.h"

#include "filedialog/FolderPaths.h"
#include "filedialog/FolderReading.h"
#include "filedialog/Places.h"

namespace kiv::test {
namespace {

// Reads on the calling thread and returns when the folder is done, so these tests need no event
// loop. The entries keep the order of arrival.
std::vector<FolderEntry> entriesOf(const QByteArray& folder) {
    std::vector<FolderEntry> out;
    ReadFolder(folder, [&](std::vector<FolderEntry>&& batch) {
        for (FolderEntry& e : batch) out.push_back(std::move(e));
        return true;
    });
    return out;
}

TEST(FolderPaths, CleanPathsTakeRelativeOnesFromTheBase) {
    EXPECT_EQ(CleanFolderPath("/srv//texts/./a/../b/"), "/srv/texts/b");
    // A leading ".." climbs from the base: "/srv/texts" and "../c" give "/srv/c". At the root
    // there is nothing above, so further ".." steps are dropped.
    EXPECT_EQ(CleanFolderPath("../c", "/srv/texts"), "/srv/c");
    EXPECT_EQ(CleanFolderPath("/../.."), "/");
    EXPECT_EQ(ParentFolder("/srv"), "/");
    EXPECT_EQ(ParentFolder("/"), "/");
    EXPECT_EQ(JoinName("/", "a"), "/a");
    EXPECT_EQ(JoinName("/srv", "\xAE"), "/srv/\xAE");
}

TEST(FolderPaths, ATypedNameIsTheEntryShownSoUtf8First) {
    ByteFolder dir;
    dir.file("\xAEiados\xBB.txt");
    dir.file("\xA9kola.txt");
    dir.file("\xC5\xA0kola.txt");
    const std::vector<FolderEntry> entries = entriesOf(dir.path());
    EXPECT_EQ(NameOfTyped(QStringLiteral("Žiadosť.txt"), entries), "\xAEiados\xBB.txt");
    EXPECT_EQ(NameOfTyped(QStringLiteral("Škola.txt"), entries), "\xC5\xA0kola.txt");
    // No entry shows this name, so it is taken as a new one and written in UTF-8, "ý" as C3 BD.
    EXPECT_EQ(NameOfTyped(QStringLiteral("nový.txt"), entries), "nov\xC3\xBD.txt");
    // A name in the program's own form keeps its bytes.
    EXPECT_EQ(NameOfTyped(QString(QChar(0xDCAE)) + QStringLiteral("x"), entries), "\xAEx");
}

TEST(FolderPaths, ATypedPathFindsFoldersNamedInIso88592) {
    ByteFolder dir;
    dir.folder("\xA9kola");
    dir.folder("\xA9kola/tr\xEF" "a");
    const QString typed = QString::fromUtf8(dir.path()) + QStringLiteral("/Škola/./trďa/../trďa");
    EXPECT_EQ(PathOfTyped(typed, "/"), dir.path() + "/\xA9kola/tr\xEF" "a");
    // Each part is matched on its own: "Škola" is found on disk as A9, while "nový" is not there
    // and becomes UTF-8.
    EXPECT_EQ(PathOfTyped(QStringLiteral("Škola/nový"), dir.path()), dir.path() + "/\xA9kola/nov\xC3\xBD");
}

// The table escapes bytes in octal: \040 is a space, and \303\255 is C3 AD, "í". The proc, ext4
// and lxcfs lines must give no place, so being a fuse type is not enough.
TEST(Places, MountedSharesAreTheNetworkFuseAndRemovableOnes) {
    const QByteArray table =
        "proc /proc proc rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "user@host:/srv /home/ja/server\\040texty fuse.sshfs rw 0 0\n"
        "//nas/team /mnt/t\\303\\255m cifs rw 0 0\n"
        "host:/export /net/export nfs4 rw 0 0\n"
        "/dev/sdb1 /media/ja/USB vfat rw 0 0\n"
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
        "lxcfs /var/lib/lxcfs fuse.lxcfs rw 0 0\n";
    QList<QByteArray> folders;
    QStringList labels;
    for (const Place& p : MountedShares(table)) {
        folders << p.folder;
        labels << p.label;
    }
    EXPECT_EQ(folders, (QList<QByteArray>{"/home/ja/server texty", "/mnt/t\xC3\xADm", "/net/export", "/media/ja/USB",
                                          "/run/user/1000/gvfs"}));
    EXPECT_EQ(labels[0], QStringLiteral("server texty (fuse.sshfs)"));
    EXPECT_EQ(labels[1], QStringLiteral("tím (cifs)"));
}

// The recent entries are files, and their folders are wanted: the first and third both give
// "/srv", which is listed once, where it first came.
TEST(Places, RecentFoldersComeOnceEachAfterHomeAndRoot) {
    const QStringList recent{QStringLiteral("/srv/a.txt~"), QString(QStringLiteral("/srv/")) + QChar(0xDCA9) + "kola/b.txt~",
                             QStringLiteral("/srv/c.txt~")};
    const QList<Place> places = DialogPlaces(recent);
    ASSERT_GE(places.size(), 4);
    EXPECT_EQ(places[0].folder, HomeFolder());
    EXPECT_EQ(places[1].folder, "/");
    EXPECT_EQ(places[2].folder, "/srv");
    EXPECT_EQ(places[3].folder, "/srv/\xA9kola");
    EXPECT_EQ(places[3].label, QStringLiteral("/srv/Škola"));
    // More places may follow the four, so the fifth is looked at only if there is one.
    EXPECT_TRUE(places.size() == 4 || places[4].folder != "/srv");
}

}  // namespace
}  // namespace kiv::test
