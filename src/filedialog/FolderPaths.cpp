/*
 * Cleans, splits and joins folder paths as bytes, and finds the bytes behind typed text.
 * PathOfTyped goes through a typed path part by part: Exists settles the plain case, and otherwise
 * ReadFolder lists the folder reached so far and NameOfTyped picks the entry. ParentFolder expects
 * a path as CleanFolderPath returns it, with no slash at the end.
 */
#include "filedialog/FolderPaths.h"

#include "filedialog/FolderEntry.h"
#include "filedialog/FolderReading.h"
#include "files/FileNames.h"

#include <QList>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace kiv {

// Works on the text alone and follows no links. A ".." at the root is dropped, so "/../etc" gives
// "/etc".
QByteArray CleanFolderPath(const QByteArray& path, const QByteArray& base) {
    QList<QByteArray> parts;
    const QByteArray whole = path.startsWith('/') ? path : base + '/' + path;
    for (const QByteArray& part : whole.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }
    return '/' + parts.join('/');
}

QByteArray ParentFolder(const QByteArray& folder) {
    const qsizetype slash = folder.lastIndexOf('/');
    // "/srv/texts" gives "/srv"; "/srv" and "/" both give "/".
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

QByteArray JoinName(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray HomeFolder() {
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QByteArray("/") : CleanFolderPath(home);
}

QByteArray CurrentFolder() {
    char buffer[PATH_MAX];
    // getcwd fails when the current folder has been removed, for one.
    return getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : HomeFolder();
}

QByteArray NameOfTyped(const QString& typed, const std::vector<FolderEntry>& entries) {
    const FolderEntry* isoMatch = nullptr;
    for (const FolderEntry& e : entries) {
        if (e.shown != typed) continue;
        if (e.utf8) return e.name;
        // Only remembered, as a UTF-8 entry may still follow: with both C3 A9 and a lone E9 shown
        // as "é", typing "é" gives C3 A9 in whatever order they were read.
        if (!isoMatch) isoMatch = &e;
    }
    return isoMatch ? isoMatch->name : BytesOfPath(typed);
}

QByteArray PathOfTyped(const QString& typed, const QByteArray& base) {
    QString text = typed;
    QByteArray folder = base;
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        folder = HomeFolder();
        text = text.mid(1);
    }
    if (text.startsWith(QLatin1Char('/'))) folder = "/";
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            folder = ParentFolder(folder);
            continue;
        }
        const QByteArray asTyped = BytesOfPath(part);
        // Tried first because it costs one lstat, while matching shown names means reading the
        // whole folder.
        if (Exists(JoinName(folder, asTyped))) {
            folder = JoinName(folder, asTyped);
            continue;
        }
        std::vector<FolderEntry> entries;
        try {
            ReadFolder(folder, [&](std::vector<FolderEntry>&& batch) {
                for (FolderEntry& e : batch) entries.push_back(std::move(e));
                return true;
            });
        } catch (const std::exception&) {
            // An unreadable folder: the name stays as typed, and going there says why.
        }
        folder = JoinName(folder, NameOfTyped(part, entries));
    }
    return folder;
}

// Follows links, so a link to a folder counts; Exists does not, so there a broken link counts.
bool IsFolder(const QByteArray& path) {
    struct stat st {};
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const QByteArray& path) {
    struct stat st {};
    return lstat(path.constData(), &st) == 0;
}

}  // namespace kiv
