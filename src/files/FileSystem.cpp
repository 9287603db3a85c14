/*
 * Remembers per device what a file system has shown it can do, and wraps calls that shares answer
 * badly. The descriptor's device number selects an entry in a process-wide map, which callers read
 * and change through a reference. CreateExclusive judges a file's owner by what LearnNewFileOwner
 * stored there earlier.
 */
#include "files/FileSystem.h"

#include "base/Errors.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

namespace kiv {
namespace {

std::mutex g_lock;
std::map<dev_t, Abilities> g_abilities;

bool sharesFault(int code) {
    return code == EIO || code == EOPNOTSUPP || code == ENOTSUP || code == ENOSYS || code == EBUSY ||
           code == ECOMM || code == ENOTCONN || code == ETIMEDOUT || code == EREMOTEIO;
}

}  // namespace

Abilities& AbilitiesOfDevice(dev_t device) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_abilities[device];  // a map's elements stay where they are
}

Abilities& AbilitiesOf(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return AbilitiesOfDevice(st.st_dev);
}

bool OwnedByUser(int folder, uid_t uid) {
    if (uid == ::geteuid()) return true;
    const Abilities& abilities = AbilitiesOf(folder);
    // newFileOwner starts as 0, which is root's uid, so it counts only once knowsNewOwner is set.
    return abilities.knowsNewOwner && abilities.newFileOwner == uid;
}

void LearnNewFileOwner(int folder, int madeFd) {
    struct stat st {};
    if (::fstat(madeFd, &st) != 0) return;
    Abilities& abilities = AbilitiesOf(folder);
    abilities.newFileOwner = st.st_uid;
    abilities.knowsNewOwner = true;
    // A nonzero nanosecond part proves fine times; a zero one proves nothing, so the flag is not
    // cleared.
    if (st.st_mtim.tv_nsec != 0) abilities.fineTimes = true;
}

std::string FileSystemName(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "unknown";
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor;
        fields >> id >> parent >> majorMinor;
        if (majorMinor != device) continue;
        // The number of optional fields before the dash varies, so the type is found by the
        // separator, not by position.
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return "unknown";
}

bool TimesMayHideAChange(int fd, int64_t modifiedNs) {
    constexpr long kFuse = 0x65735546, kNfs = 0x6969, kSmb = 0x517B, kSmb2 = static_cast<long>(0xFE534D42),
                   kCifs = static_cast<long>(0xFF534D42);
    // 1500000 ns divides evenly and returns true at once; 1500001 goes on to the file system's
    // type.
    if (modifiedNs % 1000 == 0) return true;
    struct statfs fsInfo {};
    if (::fstatfs(fd, &fsInfo) != 0) return true;
    const long type = static_cast<long>(fsInfo.f_type);
    return type == kFuse || type == kNfs || type == kSmb || type == kSmb2 || type == kCifs;
}

bool Transient(int code) {
    return code == EIO;
}

int CreateExclusive(int folder, const char* name, int flags, mode_t mode) {
    bool failedBefore = false;
    for (int tries = 0;; ++tries) {
        const int fd = ::openat(folder, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        // Without an earlier passing fault, EEXIST means the name was taken before our call, so
        // that file is not adopted.
        if (errno == EEXIST && failedBefore) {
            // The creation flags are left out, and O_NONBLOCK keeps a FIFO under this name from
            // blocking the open.
            const int made = ::openat(folder, name, (flags & O_ACCMODE) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat st {};
            if (made >= 0 && ::fstat(made, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1 &&
                OwnedByUser(folder, st.st_uid))
                return made;
            if (made >= 0) ::close(made);
            // fstat and close may have changed errno, and the caller must see EEXIST.
            errno = EEXIST;
            return -1;
        }
        // Tries 0 to 32 make 33 attempts with 32 pauses of 250 ms, about 8 seconds of waiting.
        if (!Transient(errno) || tries >= 32) return -1;
        failedBefore = true;
        PauseBeforeRetry();
    }
}

int RemoveClosedFile(int folder, const char* name) {
    return RetriedWhileBusy([&] { return ::unlinkat(folder, name, 0); });
}

void PauseBeforeRetry() {
    ::usleep(250 * 1000);
}

void ThrowIo(int code, int fd, const std::string& path) {
    // Without a descriptor there is no file system to name.
    if (!sharesFault(code) || fd < 0) throw EInOutError(code, path);
    throw EInOutError(code, path + " (on a " + FileSystemName(fd) + " file system)");
}

}  // namespace kiv
