#pragma once
// Files of ours in a folder other people can write: what stands at a name is checked
// through a descriptor opened without following links, new files are made exclusively
// under a name of our own choosing and put in place by rename. Throws EFileRefused with
// a message that names the file, or EInOutError.
#include <string>

namespace kiv {

// Opens what stands at path when it is a plain file of ours (not a link, not a FIFO or
// device, one name only, our owner) that no other window holds locked, and locks it;
// for reading and writing when its permission bits allow.
// Returns -1 when nothing is there. source names the file a lock holder edits, for the
// message.
int OpenOwnFile(const std::string& path, const std::string& source);

// Marks fd as held by this program's user on this host since now (for OpenOwnFile's
// message to a second window) and takes its lock. false when another holds the lock.
bool LockOwnFile(int fd);

// A new empty file beside path, made exclusively, with the given permission bits and
// group (-1: ours), locked. Its name goes to temp.
int CreateOwnTemp(const std::string& folder, unsigned mode, long long group, std::string& temp);

// Puts temp at path. When held is -1, path must be free (nothing is replaced);
// otherwise path must be free or still the file held is (the one the rename replaces).
// On a refusal temp is removed.
void PutInPlace(const std::string& temp, const std::string& path, int held);

// Whether path names the file held is now.
bool IsStillAt(const std::string& path, int held);

// Removes path when it is still the file held is; leaves anything else there alone.
void RemoveOwnFile(const std::string& path, int held);

// Writes all of data to fd; EInOutError naming path on failure.
void WriteAll(int fd, const char* data, size_t n, const std::string& path);

// Refuses a name whose working copy (path) would be longer than the file system allows.
void CheckNameFits(const std::string& path, const std::string& source);

}  // namespace kiv
