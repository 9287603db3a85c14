/*
 * Finds the process behind a flock by matching a file's device and inode against the lines of
 * /proc/locks, then asks /proc for that process's owner.
 */
#include "files/LockHolders.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kiv {
namespace {

// Empty when the process ended in the meantime.
std::optional<uid_t> ownerOf(pid_t pid) {
    struct stat st {};
    const std::string path = "/proc/" + std::to_string(pid);
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_uid;
}

}  // namespace

std::optional<LockingProcess> FlockHolder(const struct stat& st) {
    char file[64];
    // Device numbers are hexadecimal with at least two digits, the inode decimal: device 8:1 and
    // inode 5678 give "08:01:5678".
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->".
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind;
        if (kind != "FLOCK") continue;
        fields >> mode >> access >> pid >> where;
        if (where != file) continue;
        LockingProcess holder;
        holder.pid = static_cast<pid_t>(std::atol(pid.c_str()));
        // Without a positive pid there is no process to ask about, so the owner stays unknown.
        if (holder.pid > 0) holder.owner = ownerOf(holder.pid);
        return holder;
    }
    return std::nullopt;
}

}  // namespace kiv
