/*
 * Answers small questions about files and their owners straight from the system, keeping no state
 * between calls.
 */
#include "files/FileFacts.h"

#include <ctime>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace kiv {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string UserName(uid_t uid) {
    // Copied into the returned string at once, because getpwuid may reuse its buffer on the next
    // call.
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return "user " + std::to_string(uid);
}

std::string TimeText(int64_t secondsSinceEpoch) {
    const time_t at = static_cast<time_t>(secondsSinceEpoch);
    char text[32];
    struct tm local {};
    ::localtime_r(&at, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

bool OnFuse(int fd) {
    constexpr long kFuse = 0x65735546;
    struct statfs fsInfo {};
    // A failed fstatfs counts as not FUSE.
    return ::fstatfs(fd, &fsInfo) == 0 && static_cast<long>(fsInfo.f_type) == kFuse;
}

}  // namespace kiv
