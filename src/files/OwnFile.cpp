#include "files/OwnFile.h"

#include "base/Errors.h"
#include "files/Attributes.h"
#include "files/FileFacts.h"
#include "files/FileSystem.h"
#include "files/LockFile.h"
#include "files/LockHolders.h"
#include "files/Place.h"
#include "base/ReadableName.h"
#include "files/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr const char* kHolderAttribute = "user.kivedit.editor";
constexpr const char* kTempPrefix = ".kivedit-";
constexpr size_t kMostHolderText = 80;
const time_t g_processStart = ::time(nullptr);

[[noreturn]] void refuse(const std::string& shown, const std::string& why) {
    throw EFileRefused(ReadableName(shown) + " " + why, "The working copy was not used and no file was changed.");
}



bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}


// Whether a FUSE share shows the file we hold under another inode number at its name (smbnetfs
// under load): the same plain file of ours, of the same size and time. On a local disk the
// inode alone decides.
bool renumbered(int folder, const struct stat& atName, const struct stat& ours) {
    if (!OnFuse(folder)) return false;
    return S_ISREG(atName.st_mode) && atName.st_nlink == 1 && atName.st_uid == ours.st_uid &&
           OwnedByUser(folder, atName.st_uid) && atName.st_size == ours.st_size &&
           atName.st_mtim.tv_sec == ours.st_mtim.tv_sec && atName.st_mtim.tv_nsec == ours.st_mtim.tv_nsec;
}

// Whether place's name stands for the file held is now; false when nothing is there.
bool stillHeld(const Place& place, int held, bool* nothingThere) {
    struct stat atName {}, ours {};
    *nothingThere = Retried([&] {
        return ::fstatat(place.folder(), place.name().c_str(), &atName, AT_SYMLINK_NOFOLLOW);
    }) != 0 && errno == ENOENT;
    if (held < 0 || *nothingThere || ::fstat(held, &ours) != 0) return false;
    return SameFile(atName, ours) || renumbered(place.folder(), atName, ours);
}

void markHolder(int fd) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string mark = UserName(::geteuid()) + " on " + host + " since " + TimeText(::time(nullptr));
    SetAttribute(fd, kHolderAttribute, mark);  // a file system without them: the owner and the lock file tell
}

// The same file opened for writing too, through the descriptor (never the name again). The
// lock moves with it. A file of ours without write permission stays read-only.
int reopenForWriting(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int rw = ::open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (rw < 0) return fd;
    ::close(fd);
    if (::flock(rw, LOCK_EX | LOCK_NB) != 0) {  // taken between the two opens
        ::close(rw);
        throw EInOutError(EWOULDBLOCK, self);
    }
    return rw;
}

std::string tempName() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = kTempPrefix;
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// A temporary file of ours that no live process holds: removed when it is still at its name.
void removeIfStale(int folder, const char* name) {
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {}, atName {};
    if (!fd || ::fstat(fd.get(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) || !OwnedByUser(folder, st.st_uid) || st.st_nlink != 1) return;
    if (st.st_mtim.tv_sec >= g_processStart || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    fd.reset();  // a share keeps an open file removed as a hidden one, or refuses to remove it
    if (::fstatat(folder, name, &atName, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, atName)) RemoveClosedFile(folder, name);
}

// The user's own editor that holds the file open as fd locked, described; empty when the
// holder is another user's program, or one this machine cannot see and no live lock file of
// the user's names (then other says whose). Marks are not trusted for this: anyone who can
// read a file can lock it and write a mark naming somebody else.
std::string ownHolder(const Place& place, int fd, const struct stat& st, std::string& other) {
    const std::optional<LockingProcess> process = FlockHolder(st);
    const std::optional<LockHolder> lockFile = LockFile::read(place);
    const bool lockFileOurs = lockFile && lockFile->ownedByUser;
    if (process && process->owner == ::geteuid()) {
        if (lockFileOurs && lockFile->pid == process->pid) return lockFile->describe();
        return HolderOf(fd);
    }
    if (process) {
        other = process->owner ? UserName(*process->owner) + " (process " + std::to_string(process->pid) + ")"
                               : std::string("another program of another user");
        return {};
    }
    // A lock this machine does not see was taken on another desktop through the share.
    if (lockFileOurs && !lockFile->stale(::time(nullptr))) return lockFile->describe();
    other = "another program of another user";
    return {};
}

}  // namespace

ECopyHeldByOther::ECopyHeldByOther(const std::string& shown, std::string holder, dev_t device, ino_t inode)
    : EFileRefused(ReadableName(shown) + " is locked by " + holder + ".",
                   "It was not opened here, so that nobody else decides what the editor writes."),
      m_holder(std::move(holder)), m_device(device), m_inode(inode) {}

int OpenOwnFile(const Place& place, const std::string& source) {
    int fd = Retried([&] {
        return ::openat(place.folder(), place.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) {
        if (errno == ENOENT) return -1;
        if (errno == ELOOP) refuse(place.shown(), "is a symbolic link");
        if (errno == ENXIO || errno == EISDIR) refuse(place.shown(), "is not a regular file");
        ThrowIo(errno, place.folder(), place.shown());
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) == 0 && st.st_uid != ::geteuid()) LearnNewFileOwnerOnce(place);
    if (::fstat(fd, &st) != 0) why = "cannot be examined";
    else if (!S_ISREG(st.st_mode)) why = "is not a regular file";
    else if (st.st_nlink > 1) why = "has more than one name (a hard link)";
    else if (!OwnedByUser(place.folder(), st.st_uid)) why = "belongs to another user (" + UserName(st.st_uid) + ")";
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::string other;
        const std::string own = ownHolder(place, fd, st, other);
        ::close(fd);
        if (own.empty()) throw ECopyHeldByOther(place.shown(), other, st.st_dev, st.st_ino);
        throw EFileRefused(ReadableName(source) + " is being edited by " + own + ".",
                           "It was not opened here, so that neither window loses text.");
    }
    if (!why.empty()) {
        ::close(fd);
        refuse(place.shown(), why);
    }
    return reopenForWriting(fd);
}

std::string HolderOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "another window";
    const std::string owner = UserName(st.st_uid);
    const std::string text = GetAttribute(fd, kHolderAttribute).value_or(std::string()).substr(0, 256);
    const std::string ownPart = owner + " on ";
    // The mark adds the host and the time; a mark of another user, or one that would not read
    // as one short line, is the folder's data, not ours, and is left out.
    if (text.rfind(ownPart, 0) == 0 && printable(text) && text.size() - owner.size() <= kMostHolderText) return text;
    return owner + " since " + TimeText(st.st_mtim.tv_sec);
}

bool LockOwnFile(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    markHolder(fd);
    return true;
}

int CreateOwnTemp(const Place& place, const FileRights* rights, std::string& temp, const std::string& shown) {
    int fd = -1;
    int access = O_RDWR;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = tempName();
        fd = Retried([&] {
            return ::openat(place.folder(), temp.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0 && access == O_RDWR && (errno == EOPNOTSUPP || errno == ENOTSUP)) {
            access = O_WRONLY;  // a bridge that opens a file for reading or for writing, never both
            continue;
        }
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) ThrowIo(errno, place.folder(), shown);
    LearnNewFileOwner(place.folder(), fd);
    if (rights) GiveReadersOf(fd, *rights);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        RemoveClosedFile(place.folder(), temp.c_str());
        throw EInOutError(code, shown);
    }
    return fd;
}

void LearnNewFileOwnerOnce(const Place& place) {
    if (AbilitiesOf(place.folder()).knowsNewOwner) return;
    std::string probe;
    try {
        const int fd = CreateOwnTemp(place, nullptr, probe, place.shown());
        ::close(fd);
        RemoveClosedFile(place.folder(), probe.c_str());
    } catch (const Exception&) {
        // A folder we may not write: nothing of ours can stand in it anyway.
    }
}

namespace {

void closeAndForget(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Renames temp over place's name. A share that will not rename over (or move) an open
// file answers EBUSY: then the files are let go for the rename.
int renameOver(const Place& place, const std::string& temp, int& held, int& tempFd) {
    const int folder = place.folder();
    auto rename = [&] { return ::renameat(folder, temp.c_str(), folder, place.name().c_str()); };
    if (Retried(rename) == 0) return 0;
    if (errno != EBUSY) return -1;
    closeAndForget(held);
    closeAndForget(tempFd);
    return RetriedWhileBusy(rename);
}

// Removes our claim on a name again, when it is still the file claimed.
void dropClaim(const Place& place, const struct stat& claimed) {
    struct stat atName {};
    if (::fstatat(place.folder(), place.name().c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(atName, claimed))
        RemoveClosedFile(place.folder(), place.name().c_str());
}

// Puts temp at a name that must be free. Where the file system has no rename that never
// replaces, the free name is claimed with an empty file of ours, made exclusively, and
// the rename then replaces that claim and nothing else.
int renameToFreeName(const Place& place, const std::string& temp, int& tempFd) {
    const int folder = place.folder();
    const char* name = place.name().c_str();
    Abilities& abilities = AbilitiesOf(folder);
    if (abilities.noReplaceRename) {
        if (Retried([&] { return ::renameat2(folder, temp.c_str(), folder, name, RENAME_NOREPLACE); }) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP) return -1;
        abilities.noReplaceRename = false;
    }
    UniqueFd claim(CreateExclusive(folder, name, O_WRONLY, 0600));
    if (!claim) return -1;
    struct stat claimed {}, atName {};
    ::fstat(claim.get(), &claimed);
    claim.reset();  // a share removes or replaces only a file that nobody holds open
    if (::fstatat(folder, name, &atName, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(atName, claimed)) {
        errno = EEXIST;
        return -1;
    }
    int noneHeld = -1;
    if (renameOver(place, temp, noneHeld, tempFd) == 0) return 0;
    const int code = errno;
    dropClaim(place, claimed);
    errno = code;
    return -1;
}

}  // namespace

std::string FreeAsideName(const Place& place) {
    struct stat st {};
    for (int n = 1;; ++n) {
        const std::string aside = place.name() + "." + std::to_string(n);
        if (::fstatat(place.folder(), aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return aside;
        if (n >= 1000) return aside;  // the rename below refuses a name that is taken
    }
}

std::string SetAside(const Place& place, dev_t device, ino_t inode, const std::string& aside) {
    struct stat now {};
    if (::fstatat(place.folder(), place.name().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != device ||
        now.st_ino != inode)
        throw EFileRefused(ReadableName(place.shown()) + " was replaced meanwhile", "Nothing was renamed.");
    std::string name = aside;
    for (int tries = 0; tries < 100; ++tries) {
        int none = -1;
        if (renameToFreeName(place.sibling(name), place.name(), none) == 0) return name;
        if (errno != EEXIST) ThrowIo(errno, place.folder(), place.shown());
        name = FreeAsideName(place);
    }
    ThrowIo(EEXIST, place.folder(), place.shown());
}

namespace {

// Whether the file now open as fd is the one we wrote, when the share gave it another
// identity on the way (a new inode for a renamed name, as sshfs's link fallback did).
bool looksWritten(int folder, const struct stat& now, const struct stat& written) {
    if (SameFile(now, written)) return true;
    return S_ISREG(now.st_mode) && now.st_nlink == 1 && now.st_size == written.st_size &&
           OwnedByUser(folder, now.st_uid);
}

}  // namespace

int TakeWrittenFile(const Place& place, int& tempFd, const struct stat& written) {
    auto open = [&](int access) {
        return Retried([&] {
            return ::openat(place.folder(), place.name().c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        });
    };
    // The rename went through, so the name holds our file unless somebody acted since; a
    // share's cache may show the old entry (or none) for a moment, so it is asked again a
    // few times before the file is taken for somebody else's.
    for (int tries = 0;; ++tries) {
        int fd = open(O_RDWR);
        if (fd < 0) fd = open(O_RDONLY);
        const bool gone = fd < 0 && (errno == ELOOP || errno == ENOENT || errno == ENXIO || errno == EISDIR);
        if (fd < 0 && !gone) {
            closeAndForget(tempFd);
            ThrowIo(errno, place.folder(), place.shown());
        }
        struct stat now {};
        if (fd >= 0 && ::fstat(fd, &now) == 0 && looksWritten(place.folder(), now, written)) {
            closeAndForget(tempFd);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (fd >= 0) ::close(fd);
        if (tries >= 8) break;
        PauseBeforeRetry();
    }
    closeAndForget(tempFd);
    refuse(place.shown(), "was put there by another window or program");
}

int PutInPlace(const Place& place, const std::string& temp, int tempFd, int& held) {
    struct stat written {};
    ::fstat(tempFd, &written);
    bool nothingThere = false;
    const bool ours = stillHeld(place, held, &nothingThere);
    int done = -1;
    if (ours) done = renameOver(place, temp, held, tempFd);
    else if (nothingThere) done = renameToFreeName(place, temp, tempFd);
    else errno = EEXIST;
    if (done == 0) return TakeWrittenFile(place, tempFd, written);
    const int code = errno;
    closeAndForget(tempFd);
    RemoveClosedFile(place.folder(), temp.c_str());
    if (code != EEXIST) ThrowIo(code, place.folder(), place.shown());
    // Something else took the name: say what it is, or that it is not ours.
    int fd = OpenOwnFile(place, place.shown());
    if (fd >= 0) ::close(fd);
    refuse(place.shown(), "was put there by another window or program");
}

void RemoveOwnFile(const Place& place, int held) {
    bool nothingThere = false;
    struct stat ours {};
    const bool still = stillHeld(place, held, &nothingThere) && ::fstat(held, &ours) == 0;
    if (held >= 0) ::close(held);  // a share keeps an open file removed as a hidden one, or refuses
    if (!still) return;
    struct stat atName {};
    if (::fstatat(place.folder(), place.name().c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(SameFile(atName, ours) || renumbered(place.folder(), atName, ours)))
        return;
    if (RemoveClosedFile(place.folder(), place.name().c_str()) != 0)
        ThrowIo(errno, place.folder(), place.shown());
}

void RemoveStaleTemps(const Place& place) {
    const int listing = ::openat(place.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;  // a folder we may not list: nothing of ours to find
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    const std::string prefix = kTempPrefix;
    while (const dirent* entry = ::readdir(dir))
        if (prefix.compare(0, prefix.size(), entry->d_name, 0, prefix.size()) == 0 &&
            std::string(entry->d_name).size() > prefix.size())
            removeIfStale(place.folder(), entry->d_name);
    ::closedir(dir);
}

void WriteAll(int fd, const char* data, size_t n, const std::string& path) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(errno, path);
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

void CheckNameFits(const Place& copy, const std::string& source) {
    long limit = ::fpathconf(copy.folder(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    if (copy.name().size() > static_cast<size_t>(limit) || copy.shown().size() >= PATH_MAX)
        throw EFileRefused(ReadableName(source) + ": its working copy's name would be longer than the file system "
                                                  "allows (" + std::to_string(limit) + " bytes).",
                           "Give the file a shorter name.");
}

}  // namespace kiv
