#pragma once
// Files of ours in a folder other people can write, always relative to the folder's
// descriptor (see Place): what stands at a name is checked through a descriptor opened
// without following links, new files are made exclusively under a name of our own choosing
// and put in place by rename. Throws EFileRefused with a message that names the file, or
// EInOutError.
#include "base/Errors.h"
#include "files/FileRights.h"

#include <cstddef>
#include <string>

#include <sys/types.h>

struct stat;

namespace kiv {

class Place;

// A file of the user's that a program of another user holds locked (or one this machine
// cannot name, with no lock file of the user's to say whose): not the user's own window.
class ECopyHeldByOther : public EFileRefused {
public:
    ECopyHeldByOther(const std::string& shown, std::string holder, dev_t device, ino_t inode);
    // "<user> (process N)", or "another program of another user".
    const std::string& holder() const { return m_holder; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

private:
    std::string m_holder;
    dev_t m_device;
    ino_t m_inode;
};

// Opens what stands at place when it is a plain file of ours (not a link, not a FIFO or
// device, one name only, our owner) that no other window holds locked, and locks it; for
// reading and writing when its permission bits allow. Returns -1 when nothing is there.
// source names the file a lock holder edits, for the message. The holder is the one the
// system names: the user's own editor is told as "being edited by" (EFileRefused), anybody
// else's program as ECopyHeldByOther.
int OpenOwnFile(const Place& place, const std::string& source);

// Marks fd as held by this program's user on this host since now (for OpenOwnFile's
// message to a second window) and takes its lock. false when another holds the lock.
bool LockOwnFile(int fd);

// Who holds a locked file, for the message: the user from the file's owner; host and time
// from the mark LockOwnFile left, when it is the owner's and reads as one.
std::string HolderOf(int fd);

// A new empty file in place's folder, made exclusively (0600) and given the readers of
// rights, when given, before anything else (see GiveReadersOf); then locked, so that no
// other window takes it for one left behind. Its name goes to temp. Throws EInOutError
// naming shown.
int CreateOwnTemp(const Place& place, const FileRights* rights, std::string& temp, const std::string& shown);

// Puts the file temp (in place's folder, open as tempFd) at place's name. When held is -1
// the name must be free (nothing is replaced); otherwise it must be free or still the file
// held is (the one the rename replaces). Returns the file now at the name (see
// TakeWrittenFile; not locked), open for reading and, where the share allows, writing;
// tempFd is the function's to close. A share that renames no open file gets held closed
// for the rename (held is then -1). On a refusal temp is removed.
int PutInPlace(const Place& place, const std::string& temp, int tempFd, int& held);

// The file at place's name right after a rename put the file written (open as tempFd) there,
// opened at the name for reading (and writing where the share allows both) and checked to be
// the one written. Never the temporary's own descriptor: a share may give the renamed file
// another inode, and fusefat reads zeros through a descriptor opened before the rename.
// tempFd is closed (and with it its lock).
int TakeWrittenFile(const Place& place, int& tempFd, const struct stat& written);

// The first name "<place's name>.N" that is free in place's folder, for SetAside.
std::string FreeAsideName(const Place& place);
// Renames the file at place's name, when it is still the file device and inode name, to
// aside in the same folder (or the next free "<name>.N"), replacing nothing; the new name.
// Throws EFileRefused when another file stands at the name now, or EInOutError.
std::string SetAside(const Place& place, dev_t device, ino_t inode, const std::string& aside);

// Removes place's name when it is still the file held is; leaves anything else there alone.
// held is closed first (a share keeps an open file removed as a hidden one).
void RemoveOwnFile(const Place& place, int held);

// Learns, with a probe file made and removed again, which owner the share gives the files
// we make in place's folder (see OwnedByUser); once per file system.
void LearnNewFileOwnerOnce(const Place& place);

// Removes temporary files of ours that an ended process left in place's folder: our
// prefix, our owner, locked by nobody, last written before this process began.
void RemoveStaleTemps(const Place& place);

// Writes all of data to fd; EInOutError naming path on failure.
void WriteAll(int fd, const char* data, size_t n, const std::string& path);

// Refuses a name whose working copy (copy) would be longer than the file system allows.
void CheckNameFits(const Place& copy, const std::string& source);

}  // namespace kiv
