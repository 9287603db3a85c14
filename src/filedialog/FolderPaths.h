#pragma once
// Folder paths as bytes, and what a person types turned back into the bytes on disk.
// Widget-free.
#include <QByteArray>
#include <QString>

#include <vector>

namespace kiv {

struct FolderEntry;

// "/srv//texts/./a/../b/" -> "/srv/texts/b"; relative paths are taken from base.
QByteArray CleanFolderPath(const QByteArray& path, const QByteArray& base = "/");
QByteArray ParentFolder(const QByteArray& folder);
QByteArray JoinName(const QByteArray& folder, const QByteArray& name);
QByteArray HomeFolder();
QByteArray CurrentFolder();

// The bytes of a typed name: those of an entry shown exactly as typed (a UTF-8 entry
// before one shown as ISO 8859-2), else the typed text as the program keeps names (UTF-8,
// with kept bytes as they were).
QByteArray NameOfTyped(const QString& typed, const std::vector<FolderEntry>& entries);

// The bytes of a typed path, each component found as NameOfTyped finds it in the folder
// it stands in (read for the purpose); "~" at the start is the home folder.
QByteArray PathOfTyped(const QString& typed, const QByteArray& base);

bool IsFolder(const QByteArray& path);
bool Exists(const QByteArray& path);

}  // namespace kiv
