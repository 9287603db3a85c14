#pragma once
// Reads a folder by the bytes of its names (readdir), every entry, whatever its name's
// encoding. Entries are handed over in batches while the folder is read, so that a folder
// on a slow share shows what has arrived: the first batch is small, later ones grow with
// what has been read, and a batch also goes out once it has waited 100 ms. What an entry
// is comes with the name (readdir's type); its size and time follow once every name is in,
// and so does what a link points to (until then it lists as a file): on a share, following
// a link costs a round trip to the server. Widget-free.
#include "filedialog/FolderEntry.h"

#include <functional>
#include <vector>

namespace kiv {

// Each returns false to stop reading.
using DeliverEntries = std::function<bool(std::vector<FolderEntry>&&)>;
using DeliverDetails = std::function<bool(std::vector<EntryDetails>&&)>;

// "." and ".." are left out. Without details, sizes and times are not read (what a typed
// path or completion needs is the names). A folder that cannot be opened or read throws
// EInOutError naming it (after the entries read so far have been delivered).
void ReadFolder(const QByteArray& folder, const DeliverEntries& deliver, const DeliverDetails& details = {});

// Tests only: runs on the reading thread before each name is read, to stand for a share
// that stops answering. nullptr removes it.
void SetFolderReadPause(std::function<void(const QByteArray& folder)> pause);

}  // namespace kiv
