#pragma once
// One entry of a folder as the file dialog lists it: its name as the bytes on disk, and
// what a person is shown for them. Widget-free.
#include <QByteArray>
#include <QCollatorSortKey>
#include <QString>

#include <optional>

namespace kiv {

enum class EntryKind { File, Folder, Other };

struct FolderEntry {
    QByteArray name;        // exactly as readdir gave it
    QString shown;          // see ShownName
    bool utf8 = true;       // false: the name is shown as ISO 8859-2
    EntryKind kind = EntryKind::File;  // of what a link points to, once it is detailed
    bool link = false;
    bool brokenLink = false;
    bool detailed = false;  // size and time known
    qint64 size = 0;
    qint64 modifiedSecs = 0;
    std::optional<QCollatorSortKey> sortKey;
    bool hidden() const { return name.startsWith('.'); }
};

// The size and time of the entry at index (in the order the entries were delivered), and
// for a link what it points to.
struct EntryDetails {
    size_t index = 0;
    EntryKind kind = EntryKind::File;
    bool brokenLink = false;
    qint64 size = 0;
    qint64 modifiedSecs = 0;
};

}  // namespace kiv
