#pragma once
// Small facts about files and their owners that the files room's messages and checks share.
#include <sys/types.h>

#include <cstdint>
#include <string>

struct stat;

namespace kiv {

// Whether two stat results are the same file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);
// The user's name, or "user <uid>" when the system knows none.
std::string UserName(uid_t uid);
// A time as "YYYY-MM-DD HH:MM", local.
std::string TimeText(int64_t secondsSinceEpoch);
// Whether fd lies on a FUSE file system (sshfs, smbnetfs, GVfs's bridge, the FAT drivers).
bool OnFuse(int fd);

}  // namespace kiv
