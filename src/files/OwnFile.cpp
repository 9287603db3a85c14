#include "files/OwnFile.h"

#include "base/Errors.h"
#include "files/ReadableName.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr const char* kHolderAttribute = "user.kivedit.editor";

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw EFileRefused(ReadableName(path) + " " + why,
                       "The working copy was not used and no file was changed.");
}

std::string userName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return "user " + std::to_string(uid);
}

std::string timeText(time_t t) {
    char text[32];
    struct tm local {};
    ::localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// "alice on host1 since 2026-12-16 09:30", from the mark LockOwnFile left, else from
// what the file system says.
std::string holderOf(int fd, const struct stat& st) {
    char mark[256];
    ssize_t n = ::fgetxattr(fd, kHolderAttribute, mark, sizeof mark - 1);
    if (n > 0) return std::string(mark, static_cast<size_t>(n));
    return userName(st.st_uid) + " since " + timeText(st.st_mtim.tv_sec);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path names the file held is now; false when nothing is there.
bool stillHeld(const std::string& path, int held, bool* nothingThere) {
    struct stat atName {}, ours {};
    *nothingThere = ::lstat(path.c_str(), &atName) != 0 && errno == ENOENT;
    return held >= 0 && !*nothingThere && ::fstat(held, &ours) == 0 && sameFile(atName, ours);
}

void markHolder(int fd) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string mark = userName(::geteuid()) + " on " + host + " since " + timeText(::time(nullptr));
    ::fsetxattr(fd, kHolderAttribute, mark.data(), mark.size(), 0);  // a file system without them: the owner tells
}

// The same file opened for writing too, through the descriptor (never the name again), so
// that it can be rewritten in place where no new file can be made beside it. The lock
// moves with it. A file of ours without write permission stays read-only.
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

}  // namespace

int OpenOwnFile(const std::string& path, const std::string& source) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return -1;
        if (errno == ELOOP) refuse(path, "is a symbolic link");
        if (errno == ENXIO || errno == EISDIR) refuse(path, "is not a regular file");
        throw EInOutError(errno, path);
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) why = "cannot be examined";
    else if (!S_ISREG(st.st_mode)) why = "is not a regular file";
    else if (st.st_nlink > 1) why = "has more than one name (a hard link)";
    else if (st.st_uid != ::geteuid()) why = "belongs to another user (" + userName(st.st_uid) + ")";
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string holder = holderOf(fd, st);
        ::close(fd);
        throw EFileRefused(ReadableName(source) + " is being edited by " + holder + ".",
                           "It was not opened here, so that neither window loses text.");
    }
    if (!why.empty()) {
        ::close(fd);
        refuse(path, why);
    }
    return reopenForWriting(fd);
}

bool LockOwnFile(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    markHolder(fd);
    return true;
}

int CreateOwnTemp(const std::string& folder, unsigned mode, long long group, std::string& temp) {
    temp = folder + "/.kivedit-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw EInOutError(errno, folder);
    // Never readable by anyone who cannot read the source: its group, or no group rights.
    if (group >= 0 && static_cast<gid_t>(group) != ::getegid() && ::fchown(fd, static_cast<uid_t>(-1), group) != 0)
        mode &= ~070u;
    if (::fchmod(fd, mode & 0666) != 0 || !LockOwnFile(fd)) {
        int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw EInOutError(code, folder);
    }
    return fd;
}

void PutInPlace(const std::string& temp, const std::string& path, int held) {
    bool nothingThere = false;
    const bool ours = stillHeld(path, held, &nothingThere);
    int done = -1;
    if (ours) {
        done = ::rename(temp.c_str(), path.c_str());
    } else if (nothingThere) {
        done = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {  // no such rename here: link() never replaces
            done = ::link(temp.c_str(), path.c_str());
            if (done == 0) ::unlink(temp.c_str());
        }
    } else {
        errno = EEXIST;
    }
    if (done == 0) return;
    const int code = errno;
    ::unlink(temp.c_str());
    if (code != EEXIST) throw EInOutError(code, path);
    // Something else took the name: say what it is, or that it is not ours.
    int fd = OpenOwnFile(path, path);
    if (fd >= 0) ::close(fd);
    refuse(path, "was put there by another window or program");
}

bool IsStillAt(const std::string& path, int held) {
    bool nothingThere = false;
    return stillHeld(path, held, &nothingThere);
}

void RemoveOwnFile(const std::string& path, int held) {
    bool nothingThere = false;
    if (!stillHeld(path, held, &nothingThere)) return;
    if (::unlink(path.c_str()) != 0) throw EInOutError(errno, path);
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

void CheckNameFits(const std::string& path, const std::string& source) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const size_t nameLength = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    if (nameLength > static_cast<size_t>(limit) || path.size() >= PATH_MAX)
        throw EFileRefused(ReadableName(source) + ": its working copy's name would be longer than the file system "
                                                  "allows (" + std::to_string(limit) + " bytes).",
                           "Give the file a shorter name.");
}

}  // namespace kiv
