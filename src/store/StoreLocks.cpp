#include "store/StoreLocks.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <mutex>

namespace kiv {
namespace {

int descriptorLockCommand(int cmd) {
    switch (cmd) {
    case F_SETLK:
        return F_OFD_SETLK;
    case F_SETLKW:
        return F_OFD_SETLKW;
    case F_GETLK:
        return F_OFD_GETLK;
    default:
        return 0;
    }
}

// SQLite's unix layer calls fcntl through this for its record locks and for
// FD_CLOEXEC; the lock requests become open file description locks.
int storeFcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    const int ofd = descriptorLockCommand(cmd);
    if (!ofd) return fcntl(fd, cmd, arg);
    auto* lock = static_cast<struct flock*>(arg);
    struct flock request = *lock;
    request.l_pid = 0;  // required of open file description locks
    if (fcntl(fd, ofd, &request) == -1) {
        if (errno == EINVAL) return fcntl(fd, cmd, lock);
        return -1;
    }
    if (cmd == F_GETLK) *lock = request;
    return 0;
}

}  // namespace

void UseDescriptorLocks() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite3_vfs* vfs = sqlite3_vfs_find("unix"); vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&storeFcntl));
    });
}

}  // namespace kiv
