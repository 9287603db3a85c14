#include "document/WorkingCopy.h"

#include "codepage/CodePage.h"
#include "base/Errors.h"
#include "files/OwnFile.h"
#include "files/QueuedWriter.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr size_t kChunk = 1 << 20;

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

// Passes the text on and tells progress how much of it has gone (a save's Copy pass).
class CountingSink : public ByteSink {
public:
    CountingSink(ByteSink& inner, const SaveProgress& progress, bool stoppable)
        : m_inner(inner), m_progress(progress), m_stoppable(stoppable) {}
    void write(const char* data, size_t n) override {
        m_inner.write(data, n);
        m_done += static_cast<int64_t>(n);
        if (m_progress) m_progress(SavePass::Copy, m_done, m_stoppable);
    }

private:
    ByteSink& m_inner;
    const SaveProgress& m_progress;
    bool m_stoppable;
    int64_t m_done = 0;
};

// Whether copy holds exactly the conversion of source; text hears the pieces found equal.
bool holdsConversion(FileReader& source, FileReader& copy, const SeenBytes& seen, const SeenBytes& text = {}) {
    if (source.size() != copy.size()) return false;
    std::unique_ptr<char[]> a(new char[kChunk]), b(new char[kChunk]);
    for (;;) {
        const size_t n = source.read(a.get(), kChunk);
        if (seen && n > 0) seen(a.get(), n);
        size_t m = 0;
        while (m < n) {
            const size_t got = copy.read(b.get() + m, n - m);
            if (got == 0) return false;
            m += got;
        }
        if (n == 0) return copy.read(b.get(), 1) == 0;
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(b[i]) != ToEditCode[static_cast<unsigned char>(a[i])]) return false;
        if (text) text(b.get(), n);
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
                                               const SeenBytes& seen, const SeenBytes& text) {
    std::unique_ptr<WorkingCopy> wc(new WorkingCopy(source));
    FileReader reader(source, OpenFor::ReadWrite);
    wc->m_sourceIdentity = reader.identity();
    wc->takeRightsOf(source);
    wc->m_copyFd = OpenOwnFile(wc->m_copy, source);
    if (wc->m_copyFd >= 0) {
        FileReader copy(wc->m_copyFd, wc->m_copy);
        if (holdsConversion(reader, copy, seen, text)) {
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
            wc->readCopyInto(text);
            return wc;
        case LeftoverChoice::Discard:
            reader.rewind();
            break;
        }
    }
    const bool foundCopy = wc->m_copyFd >= 0;
    wc->convertSource(reader, seen, text);
    wc->m_madeNew = !foundCopy;
    return wc;
}

void WorkingCopy::withdraw() {
    if (m_madeNew && m_copyFd >= 0) removeCopy();
}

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
    wc->m_madeNew = wc->m_copyFd < 0;
    return wc;
}

void WorkingCopy::takeRightsOf(const std::string& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return;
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
        PutInPlace(temp, m_copy, m_copyFd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (m_copyFd >= 0) ::close(m_copyFd);
    m_copyFd = fd;
}

void WorkingCopy::readCopyInto(const SeenBytes& text) const {
    if (!text) return;
    FileReader copy = readCopy();
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (size_t n = copy.read(buffer.get(), kChunk)) text(buffer.get(), n);
}

void WorkingCopy::convertSource(FileReader& source, const SeenBytes& seen, const SeenBytes& text) {
    std::string temp;
    const int fd = createTemp(temp);
    TempSink sink(fd, temp, m_copy);
    {
        // The copy is written while the text goes on into the window.
        QueuedWriter queued(fd, m_copy);
        ConvertBytes(source, queued, ToEditCode, seen, text);
        queued.finish();
    }
    const int written = sink.release();
    publish(temp, written);
    m_copyHoldsText = false;
}

void WorkingCopy::writeCopy(const WriteText& text, const SaveProgress& progress) {
    std::string temp;
    int fd = -1;
    try {
        fd = createTemp(temp);
    } catch (const EInOutError&) {
        // A folder that no longer takes new files: the copy we hold is rewritten in place.
        if (m_copyFd < 0 || !IsStillAt(m_copy, m_copyFd)) throw;
        rewriteHeldCopy(text, progress);
        return;
    }
    TempSink sink(fd, temp, m_copy);
    CountingSink counting(sink, progress, true);  // a stop drops the new file
    text(counting);
    const int written = sink.release();
    publish(temp, written);
    m_copyHoldsText = true;
}

void WorkingCopy::rewriteHeldCopy(const WriteText& text, const SaveProgress& progress) {
    if (::ftruncate(m_copyFd, 0) != 0 || ::lseek(m_copyFd, 0, SEEK_SET) != 0) throw EInOutError(errno, m_copy);
    HeldSink sink(m_copyFd, m_copy);
    CountingSink counting(sink, progress, false);  // the copy is cut short: only the whole text mends it
    text(counting);
    m_copyHoldsText = true;
}

void WorkingCopy::save(const WriteText& text, const std::function<void()>& sourceWritten,
                       const std::function<bool()>& proceed, const SaveProgress& progress) {
    writeCopy(text, progress);
    if (proceed && !proceed()) return;
    {
        FileReader copy(m_copyFd, m_copy);
        // The last point to stop before the source may change: an in-place writer reserves
        // room, and so may lengthen the source, as it opens.
        if (progress) progress(SavePass::Source, 0, true);
        SafeFileWriter target(m_source, SafeFileWriter::Flush::Yes, copy.size());
        const bool stoppable = !target.inPlace();  // a new file beside the source goes with a stop
        int64_t done = 0;
        ConvertBytes(copy, target, ToServerCode, [&](const char*, size_t n) {
            if (progress) progress(SavePass::Source, done, stoppable);
            done += static_cast<int64_t>(n);
        });
        target.commit();
    }
    m_sourceIdentity = IdentityOf(m_source);
    if (sourceWritten) sourceWritten();
    removeCopy();
}

void WorkingCopy::removeCopy() {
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
