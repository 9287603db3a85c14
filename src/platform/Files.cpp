/*
 * Reads, replaces and deletes files through POSIX calls, turning failures into EInOutError with
 * the path the caller gave. SafeFileWriter's constructor chooses between a temporary file and
 * rewriting in place; write() fills whichever it is, and commit() must come last to put the result
 * in force. A writer whose write() or commit() has thrown is finished with.
 */
#include "platform/Files.h"

#include "platform/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current folder.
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

}  // namespace

FileReader::FileReader(const std::string& path, OpenFor mode) : m_path(path) {
    int flags = (mode == OpenFor::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    do {
        m_fd = ::open(path.c_str(), flags);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) throw EInOutError(errno, path);
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be refused here. The descriptor is
    // closed by hand because a constructor that throws gets no destructor call.
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw EInOutError(EISDIR, path);
    }
}

FileReader::~FileReader() {
    if (m_fd >= 0) ::close(m_fd);
}

// A signal that interrupts the call is no error; the read is tried again. The result may be
// shorter than capacity before the end of the file.
size_t FileReader::read(char* buffer, size_t capacity) {
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, capacity);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw EInOutError(errno, m_path);
    }
}

// Answers 0 when the size cannot be had, so 0 does not prove the file empty.
int64_t FileReader::size() const {
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
}

SafeFileWriter::SafeFileWriter(const std::string& path, Flush flush)
    : m_path(path), m_target(resolveLinks(path)), m_flush(flush) {
    struct stat st {};
    bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, path);
    // rename() needs write permission on the folder alone, so without this test a read-only file
    // would be replaced. AT_EACCESS asks for the effective user, as open() does.
    if (exists && (st.st_nlink > 1 || ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)) {
        openInPlace();  // a second name must see the new text; an unwritable file must fail as such
        return;
    }
    // In the target's own folder, because rename() cannot cross file systems.
    std::string pattern = folderOf(m_target) + "/.kivedit-XXXXXX";
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0) {
        if (!exists) throw EInOutError(errno, path);
        openInPlace();  // the folder cannot be written, the file can
        return;
    }
    m_temp = pattern;
    if (exists) {
        // The owner is set before the mode, since a change of owner may clear the set-user and
        // set-group bits.
        bool ownerKept = true;
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            ownerKept = ::fchown(m_fd, st.st_uid, st.st_gid) == 0;
        if (!ownerKept) {
            ::close(m_fd);
            ::unlink(m_temp.c_str());
            m_temp.clear();
            m_fd = -1;
            openInPlace();
            return;
        }
        ::fchmod(m_fd, st.st_mode & 07777);
    } else {
        // The mask can be read only by setting it, so it is put back at once. mkstemp makes the
        // file 0600; with a mask of 022 a new file gets 0644 here.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
}

void SafeFileWriter::openInPlace() {
    m_inPlace = true;
    // Without O_TRUNC: the old bytes stay until write() covers them, and commit() cuts off what
    // remains.
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0) throw EInOutError(errno, m_path);
}

SafeFileWriter::~SafeFileWriter() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

// The code arrives by value, so the clean-up calls cannot change the errno that is reported.
// Clearing m_fd and m_temp keeps the destructor from closing or deleting twice.
void SafeFileWriter::fail(int code) {
    if (!m_temp.empty()) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    throw EInOutError(code, m_path);
}

void SafeFileWriter::write(const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(m_fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        // write() may take fewer bytes than asked; the loop goes on with the rest.
        data += w;
        n -= static_cast<size_t>(w);
        m_written += w;
    }
}

void SafeFileWriter::commit() {
    // 60 bytes written over a file of 100 leave 40 old ones at the end, which go here.
    if (m_inPlace && ::ftruncate(m_fd, m_written) != 0) fail(errno);
    // The data is flushed before the rename, so that a crash cannot leave the new name on
    // unwritten contents. EINVAL means that this kind of file cannot be synced, which is accepted.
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
        if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
            int code = errno;
            ::unlink(m_temp.c_str());
            m_temp.clear();
            throw EInOutError(code, m_path);
        }
        // The rename is an entry in the folder, which needs a flush of its own to last.
        if (m_flush == Flush::Yes) syncFolder(folderOf(m_target));
    }
    m_committed = true;
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw EInOutError(errno, path);
}

}  // namespace kiv
