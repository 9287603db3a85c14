/*
 * Copies a file's bytes behind a one-line header into a journal, and copies them back when a
 * rewrite did not finish. The constructor flushes the journal before it returns, so it has to run
 * before the file is first written; then come setTarget() and, once the new text is whole, done().
 * Without done() the destructor restores the bytes through the target, and RollBackInPlaceSave
 * does so from a journal that an ended process left. Both learn where the bytes start and how many
 * there are from the header, and both keep the journal when the restore fails.
 */
#include "files/InPlaceJournal.h"

#include "base/Errors.h"
#include "base/ReadableName.h"
#include "files/FileSystem.h"
#include "files/UniqueFd.h"

#include <cerrno>
#include <cinttypes>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr size_t kChunk = 1 << 20;
// Ample for the longest header of 58 bytes: 16 of fixed text, 20 digits of inode, a blank, 20
// characters of size and the newline.
constexpr size_t kMostHeader = 96;

std::string journalName(const Place& place) {
    return "." + place.name() + ".kivedit-journal";
}

// "kivedit journal <inode> <size>\n": the file the bytes after it belong to.
std::string header(const struct stat& st) {
    char text[kMostHeader];
    std::snprintf(text, sizeof text, "kivedit journal %" PRIu64 " %" PRId64 "\n", static_cast<uint64_t>(st.st_ino),
                  static_cast<int64_t>(st.st_size));
    return text;
}

// Works at explicit offsets, so neither descriptor's file position matters or moves. A source that
// ends before count bytes is a failure, while a count of 0 succeeds at once.
bool copyBytes(int from, off_t fromAt, int to, off_t toAt, int64_t count) {
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (count > 0) {
        const ssize_t n = Retried([&] { return ::pread(from, buffer.get(), std::min<int64_t>(count, kChunk), fromAt); });
        if (n <= 0) return false;
        for (ssize_t put = 0; put < n;) {
            // pwrite may take fewer bytes than asked, so the rest of the chunk is offered again
            // from where it stopped.
            const ssize_t w = ::pwrite(to, buffer.get() + put, static_cast<size_t>(n - put), toAt + put);
            if (w <= 0) return false;
            put += w;
        }
        fromAt += n;
        toAt += n;
        count -= n;
    }
    return true;
}

[[noreturn]] void refuseInPlace(const Place& place, int code) {
    throw EFileRefused(ReadableName(place.shown()) + " cannot be saved in place: a copy of its old text cannot be kept "
                                                     "beside it (" + EInOutError::messageFor(code) + ").",
                       "It was left as it was; the text is still in the window and in the working copy.");
}

struct Header {
    size_t length = 0;  // of the header line
    uint64_t inode = 0;
    int64_t size = -1;
};

std::optional<Header> readHeader(int journal) {
    char head[kMostHeader] = {};
    // One byte less than the zeroed buffer is read, so that a zero still ends the text for sscanf.
    // Without a newline among these bytes the header counts as unreadable.
    const ssize_t n = ::pread(journal, head, sizeof head - 1, 0);
    const char* end = n > 0 ? static_cast<const char*>(std::memchr(head, '\n', static_cast<size_t>(n))) : nullptr;
    Header found;
    if (!end || std::sscanf(head, "kivedit journal %" SCNu64 " %" SCNd64, &found.inode, &found.size) != 2)
        return std::nullopt;
    found.length = static_cast<size_t>(end - head + 1);
    return found;
}

// The journal's bytes back into target; true when the file is whole again and flushed.
bool putBack(int journal, int target, size_t headerSize, int64_t size) {
    // The cut comes after the copy: new text longer than the old leaves a tail that only ftruncate
    // removes. The flush comes last, because callers delete the journal on true.
    return copyBytes(journal, static_cast<off_t>(headerSize), target, 0, size) && ::ftruncate(target, size) == 0 &&
           ::fsync(target) == 0;
}

}  // namespace

InPlaceJournal::InPlaceJournal(const Place& place, int held) : m_journal(place.sibling(journalName(place))) {
    struct stat st {};
    if (::fstat(held, &st) != 0) refuseInPlace(place, errno);
    // Made exclusively, so a journal that already stands there is not overwritten; it may hold the
    // only whole copy of the old bytes.
    UniqueFd journal(CreateExclusive(m_journal.folder(), m_journal.name().c_str(), O_WRONLY, 0600));
    if (!journal) refuseInPlace(place, errno);
    const std::string head = header(st);
    const bool kept = ::pwrite(journal.get(), head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                      copyBytes(held, 0, journal.get(), static_cast<off_t>(head.size()), st.st_size) &&
                      ::fsync(journal.get()) == 0;
    if (!kept) {
        // Taken before the clean-up below can change errno. An early end of the source sets no
        // errno, hence EIO as the fallback.
        const int code = errno ? errno : EIO;
        journal.reset();
        RemoveClosedFile(m_journal.folder(), m_journal.name().c_str());
        refuseInPlace(place, code);
    }
}

InPlaceJournal::~InPlaceJournal() {
    if (m_done) return;
    UniqueFd journal(::openat(m_journal.folder(), m_journal.name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<Header> head = journal ? readHeader(journal.get()) : std::nullopt;
    // Left for the next Open when the old bytes cannot go back now.
    if (!head || m_target < 0 || !putBack(journal.get(), m_target, head->length, head->size)) return;
    journal.reset();
    RemoveClosedFile(m_journal.folder(), m_journal.name().c_str());
}

void InPlaceJournal::done() {
    // Set first, so that the destructor neither restores the old bytes over the finished text nor
    // looks for the journal again.
    m_done = true;
    RemoveClosedFile(m_journal.folder(), m_journal.name().c_str());
}

bool RollBackInPlaceSave(const Place& place, int fd) {
    const Place journalPlace = place.sibling(journalName(place));
    UniqueFd journal(::openat(journalPlace.folder(), journalPlace.name().c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!journal) return false;
    struct stat own {}, target {};
    if (::fstat(journal.get(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_nlink != 1 ||
        !OwnedByUser(journalPlace.folder(), own.st_uid) || ::fstat(fd, &target) != 0)
        return false;  // not ours: somebody's file, left alone
    const std::optional<Header> head = readHeader(journal.get());
    // The name alone does not tie a journal to this file: another file may have taken the name
    // since, and old bytes must not go into that one.
    if (!head || head->inode != static_cast<uint64_t>(target.st_ino)) return false;  // for another file
    // The header "kivedit journal 42 1000" is 24 bytes with its newline, so a whole journal for it
    // has 1024 bytes.
    if (own.st_size != static_cast<off_t>(head->length) + head->size) {
        // Not whole: the editor ended while it kept the old bytes, before it wrote the file.
        journal.reset();
        RemoveClosedFile(journalPlace.folder(), journalPlace.name().c_str());
        return false;
    }
    if (!putBack(journal.get(), fd, head->length, head->size))
        throw EFileRefused(ReadableName(place.shown()) + " was left half saved by an editor that ended, and its old "
                                                         "text cannot be put back now; it is kept in " +
                               ReadableName(journalPlace.shown()) + ".",
                           "The file was not opened.");
    journal.reset();
    RemoveClosedFile(journalPlace.folder(), journalPlace.name().c_str());
    return true;
}

}  // namespace kiv
