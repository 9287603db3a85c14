#include "files/Files.h"

#include "files/InPlaceJournal.h"

#include "base/Errors.h"
#include "files/FileSystem.h"
#include "files/OwnFile.h"
#include "base/ReadableName.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

[[noreturn]] void refuseIrregular(const std::string& path) {
    throw EFileRefused(ReadableName(path) + " is not a regular file");
}

}  // namespace

FileIdentity IdentityFromStat(const struct stat& st) {
    return FileIdentity{true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size),
                        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return IdentityFromStat(st);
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

namespace {

std::optional<WriteFault> g_fault;

bool faultAt(WriteFault::Step step) {
    return g_fault && g_fault->at == step;
}

}  // namespace

void SetWriteFault(const WriteFault* fault) {
    g_fault = fault ? std::optional<WriteFault>(*fault) : std::nullopt;
}

namespace {

// What stands at place now, opened without following a link; -1 when nothing is there.
int openHeld(const Place& place, const std::string& shown) {
    int fd = ::openat(place.folder(), place.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == ENOENT) return -1;
    if (errno == ELOOP || errno == ENXIO) refuseIrregular(shown);
    throw EInOutError(errno, shown);
}

int reopen(int fd, int flags) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::open(self.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

void syncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SafeFileWriter::SafeFileWriter(const std::string& path, Flush flush, int64_t expectedSize)
    : m_place(Place::resolve(path)), m_flush(flush), m_expectedSize(expectedSize) {
    const int held = openHeld(m_place, path);
    UniqueFd keep(held);
    start(held, nullptr);
}

SafeFileWriter::SafeFileWriter(const Place& place, int held, const FileRights* rights, Flush flush,
                               int64_t expectedSize)
    : m_place(place.sibling(place.name())), m_flush(flush), m_expectedSize(expectedSize) {
    start(held, rights);
}

void SafeFileWriter::start(int held, const FileRights* rights) {
    const std::string& shown = m_place.shown();
    std::optional<FileRights> recorded;
    if (held >= 0) {
        struct stat st {};
        if (::fstat(held, &st) != 0) throw EInOutError(errno, shown);
        if (S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, shown);
        if (!S_ISREG(st.st_mode)) refuseIrregular(shown);
        m_held.reset(::fcntl(held, F_DUPFD_CLOEXEC, 0));
        recorded = FileRights::of(held, shown);
        // A second name must see the new text; an unwritable file must fail as such.
        const std::string self = "/proc/self/fd/" + std::to_string(held);
        if (st.st_nlink > 1 || ::faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) != 0) {
            openInPlace(held);
            return;
        }
    } else if (rights) {
        recorded = *rights;
    }
    try {
        m_fd = CreateOwnTemp(m_place, recorded ? &*recorded : nullptr, m_temp, shown);
    } catch (const EInOutError&) {
        if (held < 0) throw;
        openInPlace(held);  // the folder cannot be written, the file can
        return;
    }
    if (held < 0) {
        // A new file: the readers recorded for it, or those of any new file of the folder.
        if (!recorded) {
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(m_fd, 0666 & ~mask);
        }
        return;
    }
    if (!GiveAllOf(m_fd, *recorded)) {
        dropTemp();
        openInPlace(held);
    }
}

void SafeFileWriter::openInPlace(int held) {
    m_inPlace = true;
    m_fd = reopen(held, O_WRONLY);
    if (m_fd < 0) throw EInOutError(errno, m_place.shown());
    // The old bytes are kept beside the file until the new ones are whole: a failure or a
    // kill in the middle leaves no file half new, half old.
    try {
        m_journal = std::make_unique<InPlaceJournal>(m_place, held);
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    m_journal->setTarget(m_fd);
    struct stat st {};
    ::fstat(m_fd, &st);
    // Room for the new text before its first byte, so that a full disk leaves the old text whole.
    if (m_expectedSize > st.st_size &&
        ::fallocate(m_fd, 0, st.st_size, m_expectedSize - st.st_size) != 0 && errno != EOPNOTSUPP) {
        int code = errno;
        m_journal->done();  // not a byte was written
        m_journal.reset();
        ::close(m_fd);
        m_fd = -1;
        throw EInOutError(code, m_place.shown());
    }
}

int SafeFileWriter::rename() {
    const int folder = m_place.folder();
    auto call = [&] { return ::renameat(folder, m_temp.c_str(), folder, m_place.name().c_str()); };
    if (Retried(call) == 0) return 0;
    if (errno != EBUSY) return -1;
    // A share that renames over no open file (smbnetfs): the target and the new file are let go.
    m_held.reset();
    if (m_letGo) m_letGo();
    ::close(m_fd);
    m_fd = -1;
    return RetriedWhileBusy(call);
}

SafeFileWriter::~SafeFileWriter() {
    m_journal.reset();  // not committed: the old bytes go back first
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temp.empty()) RemoveClosedFile(m_place.folder(), m_temp.c_str());
}

void SafeFileWriter::dropTemp() {
    ::close(m_fd);
    m_fd = -1;
    RemoveClosedFile(m_place.folder(), m_temp.c_str());
    m_temp.clear();
}

void SafeFileWriter::fail(int code) {
    if (!m_temp.empty()) dropTemp();
    ThrowIo(code, m_place.folder(), m_place.shown());
}

void SafeFileWriter::write(const char* data, size_t n) {
    while (n > 0) {
        size_t chunk = n;
        if (faultAt(WriteFault::Step::Write)) {
            if (m_written >= g_fault->after && g_fault->endsProcess) std::_Exit(9);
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

UniqueFd SafeFileWriter::commit(const std::function<void()>& beforeReplace) {
    if (m_inPlace && ::ftruncate(m_fd, m_written) != 0) fail(errno);
    if (faultAt(WriteFault::Step::Flush)) fail(g_fault->code);
    if (m_flush == Flush::Yes && ::fsync(m_fd) != 0 && errno != EINVAL) fail(errno);
    if (beforeReplace) {
        try {
            beforeReplace();
        } catch (...) {
            if (!m_temp.empty()) dropTemp();
            throw;
        }
    }
    if (m_inPlace) {
        m_committed = true;
        if (m_journal) m_journal->done();
        UniqueFd now(reopen(m_fd, O_RDWR));
        ::close(m_fd);
        m_fd = -1;
        return now;
    }
    if (faultAt(WriteFault::Step::Replace)) fail(g_fault->code);
    struct stat written {};
    ::fstat(m_fd, &written);
    if (rename() != 0) fail(errno);
    m_committed = true;
    if (m_flush == Flush::Yes) syncFolder(m_place.folder());
    return UniqueFd(TakeWrittenFile(m_place, m_fd, written));
}

}  // namespace kiv
