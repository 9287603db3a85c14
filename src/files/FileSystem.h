#pragma once
// What the file system behind a folder can do. The users' files live on shares (sshfs,
// Samba and SFTP through FUSE bridges, FAT sticks) that lack calls a local disk has: a
// rename that never replaces, read-write opens, user attributes, renaming over an open
// file. Each ability is learnt from the answer a call gets, once per file system, and
// every step then takes the same sound fallback; nothing is assumed from the kind of disk.
#include <cerrno>
#include <sys/types.h>

#include <string>

namespace kiv {

struct Abilities {
    bool noReplaceRename = true;  // renameat2(RENAME_NOREPLACE)
    bool readWriteOpen = true;    // O_RDWR on an existing file
    bool attributes = true;       // user and system extended attributes
    bool attributesAsked = false; // whether attributes was asked of the file system yet
    bool fineTimes = false;       // modification times finer than a second have been seen
    bool knowsNewOwner = false;
    uid_t newFileOwner = 0;       // the owner the share gives files we make, once known
};

// The abilities learnt so far of the file system that fd lies on (process-wide).
Abilities& AbilitiesOf(int fd);
Abilities& AbilitiesOfDevice(dev_t device);

// Whether a file of owner uid in the folder is the user's: our own uid, or the owner the
// share gives every file we make there (sshfs without idmap gives the server account's).
bool OwnedByUser(int folder, uid_t uid);
// Records the owner of a file we have just made in folder.
void LearnNewFileOwner(int folder, int madeFd);

// Whether a change of fd's file may keep its size and modification time: times of whole
// seconds (sshfs, GVfs), of two seconds (FAT) or of a microsecond or coarser, and the
// attribute caches of FUSE and network file systems, which may show an old time for a while.
bool TimesMayHideAChange(int fd, int64_t modifiedNs);

// The file system's name as the mount table gives it ("ext4", "fuse.sshfs"), for messages.
std::string FileSystemName(int fd);

// Whether errno from a call is a passing fault of a share (smbnetfs answers EIO for a few
// seconds after a slow call) that a later try may not meet.
bool Transient(int code);
void PauseBeforeRetry();
// Runs call (which returns < 0 and sets errno on failure) again while it meets a passing
// fault, a bounded number of times; returns its last result with errno as it left it.
template <class Call>
auto Retried(Call call) -> decltype(call()) {
    for (int tries = 0;; ++tries) {
        auto result = call();
        if (result >= 0 || !Transient(errno) || tries >= 32) return result;
        PauseBeforeRetry();
    }
}

// As Retried, and also while the share answers EBUSY: a file that another process (or a
// window killed a moment ago) held open is let go by the server a little later.
template <class Call>
auto RetriedWhileBusy(Call call) -> decltype(call()) {
    for (int tries = 0;; ++tries) {
        auto result = call();
        if (result >= 0 || (!Transient(errno) && errno != EBUSY) || tries >= 32) return result;
        PauseBeforeRetry();
    }
}

// Removes name, a file of ours that we have just closed, from folder. A FUSE share hears of
// a close a moment after close() returns, and smbnetfs refuses to remove a file that is
// still open on the server (EBUSY) until then. Returns unlinkat's result, errno as it left it.
int RemoveClosedFile(int folder, const char* name);

// Creates name in folder with O_CREAT | O_EXCL (flags add the access and the rest). A share
// that made the file but answered a passing EIO is asked again; the EEXIST that the second
// try then meets is our own file when an empty plain file of ours stands there, which is
// opened instead. Returns -1 with errno set as openat does.
int CreateExclusive(int folder, const char* name, int flags, mode_t mode);

// An EInOutError naming path; for a fault that comes from the share itself, the file
// system is named too, so that a person knows where to look.
[[noreturn]] void ThrowIo(int code, int fd, const std::string& path);

}  // namespace kiv
