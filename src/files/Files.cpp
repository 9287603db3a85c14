#include "files/Files.h"

#include "base/Errors.h"
#include "files/ReadableName.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace kiv {
namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string resolveLinks(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
    return path;  // a new file: nothing to resolve
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileIdentity identityFromStat(const struct stat& st) {
    return FileIdentity{true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size),
                        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

[[noreturn]] void refuseIrregular(const std::string& path) {
    throw EFileRefused(ReadableName(path) + " is not a regular file");
}

// Names of the extended attributes of a file (an ACL is one of them); empty when none or
// when the file system keeps none.
std::vector<std::string> attributeNames(const std::string& path) {
    ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return {};
    std::string list(static_cast<size_t>(size), '\0');
    size = ::listxattr(path.c_str(), list.data(), list.size());
    std::vector<std::string> names;
    for (size_t at = 0; size > 0 && at < static_cast<size_t>(size);) {
        std::string name(list.c_str() + at);
        at += name.size() + 1;
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Copies every extended attribute of path onto fd; false when one cannot be kept.
bool copyAttributes(const std::string& path, int fd) {
    for (const std::string& name : attributeNames(path)) {
        ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<size_t>(size), '\0');
        size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 || ::fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0) return false;
    }
    return true;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return identityFromStat(st);
}

FileReader::FileReader(const std::string& path, OpenFor mode) : m_path(path) {
    // Non-blocking, so that a FIFO is refused instead of waiting for a writer.
    int flags = (mode == OpenFor::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    do {
        m_fd = ::open(path.c_str(), flags);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0 && (errno == EISDIR || errno == ENXIO)) refuseIrregular(path);
    if (m_fd < 0) throw EInOutError(errno, path);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        refuseIrregular(path);
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

FileReader::FileReader(int fd, const std::string& path) : m_path(path) {
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) throw EInOutError(errno, path);
}

FileReader::~FileReader() {
    if (m_fd >= 0) ::close(m_fd);
}

size_t FileReader::read(char* buffer, size_t capacity) {
    // pread, so that a reader over a duplicated descriptor starts at 0 whatever its twin did.
    for (;;) {
        ssize_t n = ::pread(m_fd, buffer, capacity, m_offset);
        if (n >= 0) {
            m_offset += n;
            return static_cast<size_t>(n);
        }
        if (errno != EINTR) throw EInOutError(errno, m_path);
    }
}

int64_t FileReader::size() const {
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
}

FileIdentity FileReader::identity() const {
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? identityFromStat(st) : FileIdentity{};
}

namespace {

std::optional<WriteFault> g_fault;

bool faultAt(WriteFault::Step step) {
    return g_fault && g_fault->at == step;
}

}  // namespace

void SetWriteFault(const WriteFault* fault) {
    g_fault = fault ? std::optional<WriteFault>(*fault) : std::nullopt;
}

SafeFileWriter::SafeFileWriter(const std::string& path, Flush flush, int64_t expectedSize)
    : m_path(path), m_target(resolveLinks(path)), m_flush(flush), m_expectedSize(expectedSize) {
    struct stat st {};
    bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, path);
    if (exists && !S_ISREG(st.st_mode)) refuseIrregular(path);
    if (exists && (st.st_nlink > 1 || ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)) {
        openInPlace();  // a second name must see the new text; an unwritable file must fail as such
        return;
    }
    std::string pattern = folderOf(m_target) + "/.kivedit-XXXXXX";
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        if (!exists) throw EInOutError(errno, path);
        openInPlace();  // the folder cannot be written, the file can
        return;
    }
    m_temp = pattern;
    if (!exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
        return;
    }
    bool kept = true;
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) kept = ::fchown(m_fd, st.st_uid, st.st_gid) == 0;
    // The mode first: an ACL set after it gives the group bits back their meaning as its mask.
    kept = kept && ::fchmod(m_fd, st.st_mode & 07777) == 0 && copyAttributes(m_target, m_fd);
    if (!kept) {
        dropTemp();
        openInPlace();
    }
}

void SafeFileWriter::openInPlace() {
    m_inPlace = true;
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0) throw EInOutError(errno, m_path);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        refuseIrregular(m_path);
    }
    // Room for the new text before its first byte, so that a full disk leaves the old text whole.
    if (m_expectedSize > st.st_size &&
        ::fallocate(m_fd, 0, st.st_size, m_expectedSize - st.st_size) != 0 && errno != EOPNOTSUPP) {
        int code = errno;
        ::close(m_fd);
        m_fd = -1;
        throw EInOutError(code, m_path);
    }
}

SafeFileWriter::~SafeFileWriter() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

void SafeFileWriter::dropTemp() {
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    m_temp.clear();
}

void SafeFileWriter::fail(int code) {
    if (!m_temp.empty()) dropTemp();
    throw EInOutError(code, m_path);
}

void SafeFileWriter::write(const char* data, size_t n) {
    while (n > 0) {
        size_t chunk = n;
        if (faultAt(WriteFault::Step::Write)) {
            if (m_written >= g_fault->after) fail(g_fault->code);
            chunk = std::min(n, static_cast<size_t>(g_fault->after - m_written));
        }
        ssize_t w = ::write(m_fd, data, chunk);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        data += w;
        n -= static_cast<size_t>(w);
        m_written += w;
    }
}

void SafeFileWriter::commit() {
    if (m_inPlace && ::ftruncate(m_fd, m_written) != 0) fail(errno);
    if (faultAt(WriteFault::Step::Flush)) fail(g_fault->code);
    if (m_flush == Flush::Yes && ::fsync(m_fd) != 0 && errno != EINVAL) fail(errno);
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        m_fd = -1;
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
        m_temp.clear();
        throw EInOutError(errno, m_path);
    }
    if (!m_inPlace) {
        const bool refused = faultAt(WriteFault::Step::Replace);
        if (refused || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
            int code = refused ? g_fault->code : errno;
            ::unlink(m_temp.c_str());
            m_temp.clear();
            throw EInOutError(code, m_path);
        }
        if (m_flush == Flush::Yes) syncFolder(folderOf(m_target));
    }
    m_committed = true;
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw EInOutError(errno, path);
}

}  // namespace kiv
