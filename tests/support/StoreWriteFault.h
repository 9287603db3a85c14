#pragma once
// Makes the disk refuse the store's writes while it lives: after `allowed` write calls,
// every write SQLite makes (to the store, its journal or its write-ahead log) fails as on
// a full disk (ENOSPC). Works through SQLite's own hook for the system calls of its unix
// file layer, so no root and no small file system are needed.
#include <sqlite3.h>

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace kiv::test {

class StoreWriteFault {
public:
    explicit StoreWriteFault(int allowed) {
        s_allowed = allowed;
        sqlite3_vfs* vfs = unixFiles();
        vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&faultyWrite));
        vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&faultyPwrite));
        vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&faultyPwrite64));
    }
    ~StoreWriteFault() {
        sqlite3_vfs* vfs = unixFiles();
        for (const char* call : {"write", "pwrite", "pwrite64"}) vfs->xSetSystemCall(vfs, call, nullptr);
    }
    StoreWriteFault(const StoreWriteFault&) = delete;
    StoreWriteFault& operator=(const StoreWriteFault&) = delete;

private:
    static sqlite3_vfs* unixFiles() { return sqlite3_vfs_find("unix"); }
    static bool refuse() {
        if (s_allowed > 0) {
            --s_allowed;
            return false;
        }
        errno = ENOSPC;
        return true;
    }
    static ssize_t faultyWrite(int fd, const void* data, size_t n) { return refuse() ? -1 : ::write(fd, data, n); }
    static ssize_t faultyPwrite(int fd, const void* data, size_t n, off_t at) {
        return refuse() ? -1 : ::pwrite(fd, data, n, at);
    }
    static ssize_t faultyPwrite64(int fd, const void* data, size_t n, off64_t at) {
        return refuse() ? -1 : ::pwrite64(fd, data, n, at);
    }
    static inline int s_allowed = 0;
};

}  // namespace kiv::test
