/*
 * Builds the list of places from fixed entries, recent files and the mount table. DialogPlaces
 * puts them together in that order; MountedShares goes through the table line by line, decoding
 * mount points with unescapeMountPoint and choosing with isShare. Each place pairs a label for
 * people with the folder's bytes.
 */
#include "filedialog/Places.h"

#include "filedialog/FolderPaths.h"
#include "filedialog/ShownName.h"
#include "files/FileNames.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace kiv {
namespace {

// The kernel writes blanks, tabs, newlines and backslashes of a mount point as \ooo.
QByteArray unescapeMountPoint(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "My\040Disk" becomes "My Disk", as octal 040 is 32, a blank. A backslash without three
        // characters after it that read as a number below 256 stays as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int byte = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && byte < 256) {
                out += static_cast<char>(byte);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isShare(const QByteArray& type, const QByteArray& mountPoint) {
    static const QSet<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "lustre", "coda"};
    if (network.contains(type)) return true;
    // sshfs, smbnetfs, GVfs's bridge and the like; the portal and lxcfs are no shares.
    if (type.startsWith("fuse.") && type != "fuse.portal" && type != "fuse.lxcfs") return true;
    // Takes in local disks by where they are mounted, such as a USB stick under /run/media/.
    return mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/") || mountPoint.startsWith("/mnt/");
}

}  // namespace

QList<Place> MountedShares(const QByteArray& mountTable) {
    QList<Place> out;
    for (const QByteArray& line : mountTable.split('\n')) {
        // Split before unescaping, or a blank within a mount point would shift the fields. The
        // second field is the mount point and the third the type; the empty piece after the last
        // newline is skipped.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3) continue;
        const QByteArray mountPoint = unescapeMountPoint(fields[1]);
        if (!isShare(fields[2], mountPoint)) continue;
        const QByteArray last = mountPoint.mid(mountPoint.lastIndexOf('/') + 1);
        out << Place{ShownName(last) + QStringLiteral(" (") + QString::fromUtf8(fields[2]) + QLatin1Char(')'),
                     mountPoint};
    }
    return out;
}

QList<Place> DialogPlaces(const QStringList& recentFiles) {
    QList<Place> out{{QStringLiteral("Home"), HomeFolder()}, {QStringLiteral("File system"), QByteArray("/")}};
    QSet<QByteArray> seen;
    for (const QString& file : recentFiles) {
        // Cleaned first, so that "/srv/./a.txt" and "/srv/b.txt" both give "/srv" and it is listed
        // once.
        const QByteArray folder = ParentFolder(CleanFolderPath(BytesOfPath(file)));
        if (seen.contains(folder)) continue;
        seen.insert(folder);
        out << Place{ShownPath(folder), folder};
    }
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly)) out << MountedShares(mounts.readAll());
    return out;
}

}  // namespace kiv
