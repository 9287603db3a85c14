#pragma once
// Reads a folder by the bytes of its names (readdir), every entry, whatever its name's
// encoding. Entries are handed over in batches while the folder is read, so that a folder
// on a slow share shows what has arrived: the first batch is small, later ones grow with
// what has been read, and a batch also goes out once it has waited 100 ms. Widget-free.
#include "filedialog/FolderEntry.h"

#include <functional>
#include <vector>

namespace kiv {

// Returns false to stop reading.
using DeliverEntries = std::function<bool(std::vector<FolderEntry>&&)>;

// "." and ".." are left out. A folder that cannot be opened or read throws EInOutError
// naming it (after the entries read so far have been delivered).
void ReadFolder(const QByteArray& folder, const DeliverEntries& deliver);

// The entry for one name in an open folder (descriptor dirFd), from lstat and, for a
// link, stat of what it points to.
FolderEntry EntryAt(int dirFd, const QByteArray& name);

}  // namespace kiv
