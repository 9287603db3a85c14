/*
 * Keeps a converted copy of a source file next to it, under the source's name plus "~", and holds
 * that copy open by descriptor. Opening compares a copy already there with the source and reuses
 * it, recovers it, or converts the source anew. Except in writeCopy's fallback, new contents go to
 * a temporary file first, and publish then puts that at the copy's name and swaps the held
 * descriptor. Saving writes the copy before the source and removes the copy last. m_copyHoldsText
 * records that the copy may hold text the source lacks, which is what discard acts on.
 */
#include "editor/WorkingCopy.h"

#include "editor/CodePage.h"
#include "platform/Errors.h"
#include "platform/OwnFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr size_t kChunk = 1 << 20;

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes into a new file that is not yet at its name; a failure removes it.
class TempSink : public ByteSink {
public:
    TempSink(int fd, std::string temp, std::string shownAs)
        : m_fd(fd), m_temp(std::move(temp)), m_shownAs(std::move(shownAs)) {}
    ~TempSink() override {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_temp.c_str());
        }
    }
    void write(const char* data, size_t n) override { WriteAll(m_fd, data, n, m_shownAs); }
    // The descriptor, now the caller's.
    int release() {
        int fd = m_fd;
        // Without a descriptor the destructor neither closes nor deletes, so the file outlives the
        // sink.
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
    std::string m_temp;
    std::string m_shownAs;
};

class HeldSink : public ByteSink {
public:
    HeldSink(int fd, const std::string& shownAs) : m_fd(fd), m_shownAs(shownAs) {}
    void write(const char* data, size_t n) override { WriteAll(m_fd, data, n, m_shownAs); }

private:
    int m_fd;
    const std::string& m_shownAs;
};

// Whether copy holds exactly the conversion of source.
bool holdsConversion(FileReader& source, FileReader& copy, const SeenBytes& seen) {
    // The conversion maps each byte to one byte, so unequal sizes settle it before seen gets any.
    if (source.size() != copy.size()) return false;
    std::unique_ptr<char[]> a(new char[kChunk]), b(new char[kChunk]);
    for (;;) {
        const size_t n = source.read(a.get(), kChunk);
        if (seen && n > 0) seen(a.get(), n);
        size_t m = 0;
        // A read may return fewer bytes than asked, so the copy is read on until it has as many as
        // the source gave.
        while (m < n) {
            const size_t got = copy.read(b.get() + m, n - m);
            if (got == 0) return false;
            m += got;
        }
        if (n == 0) return copy.read(b.get(), 1) == 0;
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(b[i]) != ToEditCode[static_cast<unsigned char>(a[i])]) return false;
    }
}

int64_t modifiedNs(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

WorkingCopy::WorkingCopy(const std::string& source)
    : m_source(source), m_copy(source + "~"), m_folder(folderOf(source)) {
    CheckNameFits(m_copy, m_source);
}

WorkingCopy::~WorkingCopy() {
    if (m_copyFd >= 0) ::close(m_copyFd);  // the lock goes with it; the copy stays
}

std::unique_ptr<WorkingCopy> WorkingCopy::open(const std::string& source, const AskLeftover& ask,
                                               const SeenBytes& seen) {
    std::unique_ptr<WorkingCopy> wc(new WorkingCopy(source));
    FileReader reader(source, OpenFor::ReadWrite);
    wc->m_sourceIdentity = reader.identity();
    wc->takeRightsOf(source);
    wc->m_copyFd = OpenOwnFile(wc->m_copy, source);
    if (wc->m_copyFd >= 0) {
        FileReader copy(wc->m_copyFd, wc->m_copy);
        if (holdsConversion(reader, copy, seen)) {
            wc->m_start = Start::Reused;
            LockOwnFile(wc->m_copyFd);  // renews the mark a second window reads
            return wc;
        }
        switch (ask(Leftover{wc->m_copy, modifiedNs(wc->m_copyFd)})) {
        case LeftoverChoice::Cancel:
            return nullptr;
        case LeftoverChoice::Recover:
            wc->m_start = Start::Recovered;
            wc->m_copyHoldsText = true;
            LockOwnFile(wc->m_copyFd);
            return wc;
        case LeftoverChoice::Discard:
            // The comparison has moved the reader on; the conversion must start at the first byte.
            reader.rewind();
            break;
        }
    }
    // Noted before the conversion, since publish sets m_copyFd in either case. A replaced leftover
    // does not count as made new, so withdraw leaves it.
    const bool foundCopy = wc->m_copyFd >= 0;
    wc->convertSource(reader, seen);
    wc->m_madeNew = !foundCopy;
    return wc;
}

void WorkingCopy::withdraw() {
    if (m_madeNew && m_copyFd >= 0) removeCopy();
}

// Prepares for a source that may not exist yet and converts nothing. Recover counts as a refusal
// here, like Cancel: both give null. After Discard the leftover stays, still held, until a later
// write replaces it.
std::unique_ptr<WorkingCopy> WorkingCopy::claim(const std::string& source, const AskLeftover& ask) {
    std::unique_ptr<WorkingCopy> wc(new WorkingCopy(source));
    std::unique_ptr<FileReader> reader;
    if (IdentityOf(source).exists) reader = std::make_unique<FileReader>(source, OpenFor::Read);
    if (reader) wc->takeRightsOf(source);
    wc->m_copyFd = OpenOwnFile(wc->m_copy, source);
    if (wc->m_copyFd >= 0) {
        FileReader copy(wc->m_copyFd, wc->m_copy);
        if (reader && holdsConversion(*reader, copy, {})) return wc;
        if (ask(Leftover{wc->m_copy, modifiedNs(wc->m_copyFd)}) != LeftoverChoice::Discard) return nullptr;
    }
    return wc;
}

void WorkingCopy::takeRightsOf(const std::string& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return;
    // Only the read and write bits are kept: 0755 becomes 0644.
    m_copyMode = st.st_mode & 0666;
    m_sourceGroup = st.st_gid;
}

FileReader WorkingCopy::readCopy() const {
    return FileReader(m_copyFd, m_copy);
}

bool WorkingCopy::sourceChanged() const {
    const FileIdentity now = IdentityOf(m_source);
    return now.exists && now != m_sourceIdentity;
}

int WorkingCopy::createTemp(std::string& temp) const {
    return CreateOwnTemp(m_folder, m_copyMode, m_sourceGroup, temp);
}

void WorkingCopy::publish(const std::string& temp, int fd) {
    try {
        // Until this succeeds the old descriptor stays held, so a failure leaves m_copyFd as it
        // was.
        PutInPlace(temp, m_copy, m_copyFd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (m_copyFd >= 0) ::close(m_copyFd);
    m_copyFd = fd;
}

void WorkingCopy::convertSource(FileReader& source, const SeenBytes& seen) {
    std::string temp;
    const int fd = createTemp(temp);
    TempSink sink(fd, temp, m_copy);
    ConvertBytes(source, sink, ToEditCode, seen);
    const int written = sink.release();
    publish(temp, written);
    m_copyHoldsText = false;
}

void WorkingCopy::writeCopy(const WriteText& text) {
    std::string temp;
    int fd = -1;
    try {
        // Only a failure to create the file leads to the fallback; one while the text is written
        // reaches the caller, and TempSink removes the unfinished file.
        fd = createTemp(temp);
    } catch (const EInOutError&) {
        // A folder that no longer takes new files: the copy we hold is rewritten in place.
        if (m_copyFd < 0 || !IsStillAt(m_copy, m_copyFd)) throw;
        rewriteHeldCopy(text);
        return;
    }
    TempSink sink(fd, temp, m_copy);
    text(sink);
    const int written = sink.release();
    publish(temp, written);
    m_copyHoldsText = true;
}

void WorkingCopy::rewriteHeldCopy(const WriteText& text) {
    // ftruncate leaves the file offset alone; without the seek the text would start at the old
    // offset, after a run of zero bytes.
    if (::ftruncate(m_copyFd, 0) != 0 || ::lseek(m_copyFd, 0, SEEK_SET) != 0) throw EInOutError(errno, m_copy);
    HeldSink sink(m_copyFd, m_copy);
    text(sink);
    m_copyHoldsText = true;
}

void WorkingCopy::save(const WriteText& text, const std::function<void()>& sourceWritten,
                       const std::function<bool()>& proceed) {
    writeCopy(text);
    // A refusal here leaves the source untouched and the new text in the copy.
    if (proceed && !proceed()) return;
    {
        FileReader copy(m_copyFd, m_copy);
        SafeFileWriter target(m_source, SafeFileWriter::Flush::Yes, copy.size());
        ConvertBytes(copy, target, ToServerCode);
        target.commit();
    }
    // Without the new identity sourceChanged would take our own write for a change.
    m_sourceIdentity = IdentityOf(m_source);
    if (sourceWritten) sourceWritten();
    removeCopy();
}

void WorkingCopy::removeCopy() {
    // The members are cleared first and closer closes the descriptor on leaving, so a throw from
    // RemoveOwnFile neither leaks it nor leads to a second close.
    const int held = m_copyFd;
    m_copyFd = -1;
    m_copyHoldsText = false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{held};
    RemoveOwnFile(m_copy, held);
}

void WorkingCopy::discard() {
    if (!m_copyHoldsText) return;
    FileReader source(m_source, OpenFor::Read);
    convertSource(source);
}

}  // namespace kiv
