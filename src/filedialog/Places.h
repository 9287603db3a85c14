#pragma once
// The places the file dialog offers beside the list: the home folder, the file system's
// root, the folders of the recent files and the mounted shares. Widget-free.
#include <QByteArray>
#include <QList>
#include <QString>

namespace kiv {

struct Place {
    QString label;
    QByteArray folder;
};

// Recent files in the program's form (kept bytes as U+DC00 + byte); their folders are
// listed once each, newest first.
QList<Place> DialogPlaces(const QStringList& recentFiles);

// Mount points of network file systems, FUSE mounts and removable media, read from a
// mount table in the form of /proc/self/mounts (blanks and the like escaped as \ooo).
QList<Place> MountedShares(const QByteArray& mountTable);

}  // namespace kiv
