#include "document/WorkingCopy.h"

#include "base/Errors.h"
#include "codepage/CodePage.h"
#include "files/Attributes.h"
#include "files/FileFacts.h"
#include "files/FileSystem.h"
#include "files/InPlaceJournal.h"
#include "files/OwnFile.h"
#include "files/QueuedWriter.h"
#include "base/ReadableName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kFirstLinesBytes = 240;
constexpr int kFirstLines = 3;
// Says which source a copy was made for: the source's folder and name, and the user. Not
// the source's inode, which every Save replaces.
constexpr const char* kCopyMark = "user.kivedit.copy";

// Writes into a new file that is not yet at its name; a failure removes it.
class TempSink : public ByteSink {
public:
    TempSink(int fd, const Place& place, std::string temp, std::string shownAs)
        : m_fd(fd), m_place(place), m_temp(std::move(temp)), m_shownAs(std::move(shownAs)) {}
    ~TempSink() override {
        if (m_fd >= 0) {
            ::close(m_fd);
            RemoveClosedFile(m_place.folder(), m_temp.c_str());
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
    const Place& m_place;
    std::string m_temp;
    std::string m_shownAs;
};

// Passes the text on and tells progress how much of the pass has gone.
class CountingSink : public ByteSink {
public:
    CountingSink(ByteSink& inner, const SaveProgress& progress, SavePass pass, bool stoppable = true)
        : m_inner(inner), m_progress(progress), m_pass(pass), m_stoppable(stoppable) {}
    void write(const char* data, size_t n) override {
        m_inner.write(data, n);
        m_done += static_cast<int64_t>(n);
        if (m_progress) m_progress(m_pass, m_done, m_stoppable);
    }

private:
    ByteSink& m_inner;
    const SaveProgress& m_progress;
    SavePass m_pass;
    bool m_stoppable;
    int64_t m_done = 0;
};

// Hashes the bytes and passes them on, when there is an inner sink.
class HashingSink : public ByteSink {
public:
    explicit HashingSink(ByteSink* inner = nullptr) : m_inner(inner) {}
    void write(const char* data, size_t n) override {
        if (m_inner) m_inner->write(data, n);
        m_hash.add(data, n);
    }
    const ContentHash& hash() const { return m_hash; }

private:
    ByteSink* m_inner;
    ContentHash m_hash;
};

// Maps the bytes through a code page's map on their way on.
class MappingSink : public ByteSink {
public:
    MappingSink(ByteSink& inner, const ByteMap& map) : m_inner(inner), m_map(map), m_buffer(new char[kChunk]) {}
    void write(const char* data, size_t n) override {
        while (n > 0) {
            const size_t piece = std::min(n, kChunk);
            std::memcpy(m_buffer.get(), data, piece);
            MapBytes(m_buffer.get(), piece, m_map);
            m_inner.write(m_buffer.get(), piece);
            data += piece;
            n -= piece;
        }
    }

private:
    ByteSink& m_inner;
    const ByteMap& m_map;
    std::unique_ptr<char[]> m_buffer;
};

ContentHash hashOf(FileReader& file) {
    ContentHash hash;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (size_t n = file.read(buffer.get(), kChunk)) hash.add(buffer.get(), n);
    return hash;
}

bool SameBytes(const ContentHash& a, const ContentHash& b) {
    return a.bytes() == b.bytes() && a.value() == b.value();
}

// Whether copy holds exactly the conversion of source; text hears the pieces found equal.
bool holdsConversion(FileReader& source, FileReader& copy, const SeenBytes& seen, const SeenBytes& text = {},
                     ContentHash* copyHash = nullptr) {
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
        if (copyHash) copyHash->add(b.get(), n);
    }
}

std::string markFor(const Place& source) {
    struct stat folder {};
    ::fstat(source.folder(), &folder);
    return std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + ":" + std::to_string(::geteuid()) +
           ":" + source.name();
}

enum class Mark { Ours, Foreign, Unknown };

struct FoundMark {
    Mark kind = Mark::Unknown;
    std::optional<CopyMark> mark;  // when Ours
};

FoundMark markOf(int fd, const std::string& where) {
    const std::optional<std::string> value = GetAttribute(fd, kCopyMark);
    if (!value) return {KeepsAttributes(fd) ? Mark::Foreign : Mark::Unknown, {}};
    std::optional<CopyMark> mark = CopyMark::parse(*value);
    if (!mark || mark->where != where) return {Mark::Foreign, {}};
    return {Mark::Ours, mark};
}

[[noreturn]] void refuseLeftover(const std::string& copy, const std::string& source, const std::string& why) {
    throw EFileRefused(ReadableName(copy) + " " + why,
                       "It may be somebody's own file, so it was left as it is and " + ReadableName(source) +
                           " was not opened. Move it away to open the file.");
}

}  // namespace

WorkingCopy::WorkingCopy(const std::string& source, Place place)
    : m_source(source), m_sourcePlace(std::move(place)), m_copyPlace(m_sourcePlace.sibling(m_sourcePlace.name() + "~")) {
    CheckNameFits(m_copyPlace, source);
}

WorkingCopy::~WorkingCopy() {
    if (m_copyFd >= 0) ::close(m_copyFd);  // the lock goes with it; the copy stays
}

std::unique_ptr<WorkingCopy> WorkingCopy::prepare(const std::string& source) {
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(source, Place::resolve(source)));
}

void WorkingCopy::holdSource(OpenFor mode) {
    const int folder = m_sourcePlace.folder();
    const char* name = m_sourcePlace.name().c_str();
    auto open = [&](int access) {
        return Retried([&] { return ::openat(folder, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    };
    int fd = open(mode == OpenFor::ReadWrite && AbilitiesOf(folder).readWriteOpen ? O_RDWR : O_RDONLY);
    if (fd < 0 && mode == OpenFor::ReadWrite && (errno == EOPNOTSUPP || errno == ENOTSUP)) {
        // A bridge that opens a file for reading or for writing, never both: the source is
        // held for reading, and whether it may be written is asked of the name.
        AbilitiesOf(folder).readWriteOpen = false;
        fd = open(O_RDONLY);
    }
    if (fd >= 0 && mode == OpenFor::ReadWrite && !AbilitiesOf(folder).readWriteOpen &&
        ::faccessat(folder, name, W_OK, AT_EACCESS) != 0 && errno != ENOSYS) {
        const int code = errno;
        ::close(fd);
        errno = code;
        fd = -1;
    }
    if (fd < 0 && errno == ENOENT && mode == OpenFor::Read) return;  // a new Save as target
    if (fd < 0 && (errno == ELOOP || errno == EISDIR || errno == ENXIO))
        throw EFileRefused(ReadableName(m_source) + " is not a regular file");
    if (fd < 0) ThrowIo(errno, folder, m_source);
    m_sourceFd.reset(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EFileRefused(ReadableName(m_source) + " is not a regular file");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // An editor that ended while it rewrote the file in place left its old bytes beside it.
    if (mode == OpenFor::ReadWrite && AbilitiesOf(folder).readWriteOpen && RollBackInPlaceSave(m_sourcePlace, fd))
        ::fstat(fd, &st);
    m_sourceIdentity = IdentityFromStat(st);
    m_namesAtOpen = st.st_nlink;
    m_rights = FileRights::of(fd, m_source);
}

std::optional<bool> WorkingCopy::findCopy(Leftover::Doubt* doubt, const AskLeftover& ask) {
    RemoveStaleTemps(m_copyPlace);
    try {
        m_copyFd = OpenOwnFile(m_copyPlace, m_source);
    } catch (const ECopyHeldByOther& held) {
        // Not the user's own window: the user may leave it to its holder and go on with a
        // new copy; nothing is deleted.
        Leftover locked;
        locked.copyPath = copyPath();
        locked.lockedBy = held.holder();
        const std::string aside = FreeAsideName(m_copyPlace);
        locked.setAsideAs = m_copyPlace.sibling(aside).shown();
        if (ask(locked) != LeftoverChoice::NewCopy) return std::nullopt;
        const std::string setAside = SetAside(m_copyPlace, held.device(), held.inode(), aside);
        LockFile::moveWith(m_copyPlace, setAside);
        m_copyFd = OpenOwnFile(m_copyPlace, m_source);
    }
    m_lockFile = LockFile::take(m_copyPlace, m_source, lockMark());
    if (m_copyFd < 0) return false;
    FoundMark found = markOf(m_copyFd, markFor(m_sourcePlace));
    if (found.kind == Mark::Foreign)
        refuseLeftover(copyPath(), m_source, "was not made by this editor for " + ReadableName(m_source) + ".");
    // Without attributes the mark is in the lock file that the ended editor left.
    const std::optional<LockHolder>& left = m_lockFile.staleFound();
    if (found.kind == Mark::Unknown && left && left->ownedByUser) {
        std::optional<CopyMark> inLockFile = CopyMark::parse(left->copyMark);
        if (inLockFile && inLockFile->where == lockMark()) found = {Mark::Ours, inLockFile};
    }
    m_foundMark = found.mark;
    struct stat st {};
    ::fstat(m_copyFd, &st);
    const unsigned sourceBits = m_rights ? m_rights->mode & 0777 : 0600;
    // Read bits only: a share that makes up the bits (Samba shows the archive flag as the
    // owner's execute bit) widens nothing by an execute bit, and other writers are doubted below.
    if (found.kind == Mark::Ours && (st.st_mode & 0444 & ~sourceBits) != 0)
        refuseLeftover(copyPath(), m_source, "may be read by more people than " + ReadableName(m_source) + ".");
    // A copy of an older editor's mark records nothing of what was written into it.
    if (found.kind != Mark::Ours || found.mark->bytes < 0) *doubt = Leftover::Doubt::NoMark;
    // One that others can write may hold their text.
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) *doubt = Leftover::Doubt::OthersMayWrite;
    else *doubt = Leftover::Doubt::None;
    // Recovery never widens who can read the text: a doubtful copy takes the source's bits.
    if (*doubt != Leftover::Doubt::None) ::fchmod(m_copyFd, st.st_mode & 0777 & sourceBits & ~(S_IWGRP | S_IWOTH));
    return true;
}

Leftover::Doubt WorkingCopy::doubtOfContent() const {
    if (!m_foundMark || m_foundMark->bytes < 0) return Leftover::Doubt::NoMark;
    ContentHash copy;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    off_t at = 0;
    for (;;) {
        const ssize_t n = Retried([&] { return ::pread(m_copyFd, buffer.get(), kChunk, at); });
        if (n < 0) return Leftover::Doubt::ChangedSince;  // what cannot be read cannot be vouched for
        if (n == 0) break;
        copy.add(buffer.get(), static_cast<size_t>(n));
        at += n;
    }
    if (copy.bytes() != m_foundMark->bytes || copy.value() != m_foundMark->hash) return Leftover::Doubt::ChangedSince;
    // A share numbers its files anew at each mount: there the size and time tell.
    if (m_sourceFd && !m_foundMark->sourceIs(m_sourceIdentity, !OnFuse(m_sourceFd.get())))
        return Leftover::Doubt::SourceChanged;
    return Leftover::Doubt::None;
}

std::string WorkingCopy::markText(const std::string& where, const ContentHash& bytes) const {
    return CopyMark{where, m_sourceFd ? m_sourceIdentity : FileIdentity{}, bytes.bytes(), bytes.value()}.text();
}

void WorkingCopy::markFile(int fd, const ContentHash& bytes) const {
    SetAttribute(fd, kCopyMark, markText(markFor(m_sourcePlace), bytes));  // a file system without them: below
}

void WorkingCopy::markInLockFile() {
    if (m_copyBytes && m_copyFd >= 0 && !KeepsAttributes(m_copyFd))
        m_lockFile.setCopyMark(markText(lockMark(), *m_copyBytes));
}

std::string WorkingCopy::lockMark() const {
    const passwd* pw = ::getpwuid(::geteuid());
    return std::string(pw ? pw->pw_name : std::to_string(::geteuid())) + ":" + m_sourcePlace.name();
}

Leftover WorkingCopy::leftover(Leftover::Doubt doubt) const {
    struct stat st {};
    ::fstat(m_copyFd, &st);
    Leftover found;
    found.copyPath = copyPath();
    found.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    found.doubt = doubt == Leftover::Doubt::None ? doubtOfContent() : doubt;
    found.size = static_cast<int64_t>(st.st_size);
    found.owner = UserName(st.st_uid);
    if (const std::optional<LockHolder>& left = m_lockFile.staleFound()) found.leftBy = left->describe();
    if (found.doubt == Leftover::Doubt::None) return found;
    char lines[kFirstLinesBytes];
    const ssize_t n = ::pread(m_copyFd, lines, sizeof lines, 0);
    found.firstLine.assign(lines, n > 0 ? static_cast<size_t>(n) : 0);
    int newlines = 0;
    for (size_t at = 0; at < found.firstLine.size(); ++at)
        if (found.firstLine[at] == '\n' && ++newlines == kFirstLines) {
            found.firstLine.resize(at);
            break;
        }
    while (!found.firstLine.empty() && (found.firstLine.back() == '\r' || found.firstLine.back() == '\n'))
        found.firstLine.pop_back();
    return found;
}

std::unique_ptr<WorkingCopy> WorkingCopy::open(const std::string& source, const AskLeftover& ask,
                                               const SeenBytes& seen, const SeenBytes& text) {
    std::unique_ptr<WorkingCopy> wc = prepare(source);
    wc->holdSource(OpenFor::ReadWrite);
    FileReader reader(wc->m_sourceFd.get(), source);
    ContentHash hash;
    const bool coarse = wc->coarseTimes();
    const SeenBytes seenAndHashed = !coarse ? seen : SeenBytes([&](const char* data, size_t n) {
        hash.add(data, n);
        if (seen) seen(data, n);
    });
    Leftover::Doubt doubt = Leftover::Doubt::None;
    const std::optional<bool> found = wc->findCopy(&doubt, ask);
    if (!found) return nullptr;
    const bool foundCopy = *found;
    if (foundCopy) {
        FileReader copy(wc->m_copyFd, wc->copyPath());
        ContentHash copyHash;
        if (holdsConversion(reader, copy, seenAndHashed, text, &copyHash)) {
            wc->m_start = Start::Reused;
            wc->m_copyBytes = copyHash;
            wc->markInLockFile();
            if (coarse) wc->m_sourceHash = hash.value();
            LockOwnFile(wc->m_copyFd);  // renews the mark a second window reads
            return wc;
        }
        switch (ask(wc->leftover(doubt))) {
        case LeftoverChoice::Cancel:
        case LeftoverChoice::NewCopy:
            return nullptr;
        case LeftoverChoice::Recover:
            wc->m_start = Start::Recovered;
            wc->m_copyHoldsText = true;
            LockOwnFile(wc->m_copyFd);
            wc->readCopyInto(text);
            if (coarse) wc->hashSource();
            if (wc->m_copyBytes) {  // the text taken up is this editor's now
                wc->markFile(wc->m_copyFd, *wc->m_copyBytes);
                wc->markInLockFile();
            }
            return wc;
        case LeftoverChoice::Discard:
            reader.rewind();
            hash = ContentHash();
            break;
        }
    }
    wc->convertSource(reader, seenAndHashed, text);
    if (coarse) wc->m_sourceHash = hash.value();
    wc->m_madeNew = !foundCopy;
    return wc;
}

bool WorkingCopy::coarseTimes() const {
    return m_sourceFd && TimesMayHideAChange(m_sourceFd.get(), m_sourceIdentity.modifiedNs);
}

void WorkingCopy::hashSource() {
    FileReader source(m_sourceFd.get(), m_source);
    m_sourceHash = hashOf(source).value();
}

bool WorkingCopy::sourceBytesChanged() const {
    if (!m_sourceHash) return false;
    const int fd = Retried([&] {
        return ::openat(m_sourcePlace.folder(), m_sourcePlace.name().c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) return false;  // what stands there is told by sourceState
    UniqueFd held(fd);
    FileReader source(fd, m_source);
    return hashOf(source).value() != *m_sourceHash;
}

void WorkingCopy::withdraw() {
    if (m_madeNew && m_copyFd >= 0) removeCopy();
}

std::unique_ptr<WorkingCopy> WorkingCopy::claim(const std::string& source, const AskLeftover& ask,
                                                const ConfirmTarget& confirm) {
    std::unique_ptr<WorkingCopy> wc = prepare(source);
    wc->holdSource(OpenFor::Read);
    if (wc->m_sourceFd && confirm && !confirm(TargetFound{wc->m_sourcePlace.linkFollowed()})) return nullptr;
    Leftover::Doubt doubt = Leftover::Doubt::None;
    const std::optional<bool> found = wc->findCopy(&doubt, ask);
    if (!found) return nullptr;
    if (*found) {
        FileReader copy(wc->m_copyFd, wc->copyPath());
        if (wc->m_sourceFd) {
            FileReader reader(wc->m_sourceFd.get(), source);
            if (holdsConversion(reader, copy, {})) return wc;
        }
        if (ask(wc->leftover(doubt)) != LeftoverChoice::Discard) return nullptr;
    }
    wc->m_madeNew = wc->m_copyFd < 0;
    return wc;
}

std::optional<std::pair<std::string, std::string>> WorkingCopy::folderMoved() const {
    const std::string opened = m_sourcePlace.folderShown();
    struct stat there {}, held {};
    if (::fstat(m_sourcePlace.folder(), &held) != 0) return std::nullopt;
    if (::stat(opened.c_str(), &there) == 0 && there.st_dev == held.st_dev && there.st_ino == held.st_ino)
        return std::nullopt;
    char now[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(m_sourcePlace.folder());
    const ssize_t n = ::readlink(self.c_str(), now, sizeof now);
    return std::make_pair(opened, n > 0 ? std::string(now, static_cast<size_t>(n)) : std::string("an unknown place"));
}

bool WorkingCopy::isSourceAt(const std::string& path) const {
    try {
        const Place place = Place::resolve(path);
        struct stat there {}, ours {};
        return place.name() == m_sourcePlace.name() && ::fstat(place.folder(), &there) == 0 &&
               ::fstat(m_sourcePlace.folder(), &ours) == 0 && there.st_dev == ours.st_dev &&
               there.st_ino == ours.st_ino;
    } catch (const Exception&) {
        return false;
    }
}

FileReader WorkingCopy::readCopy() const {
    return FileReader(m_copyFd, copyPath());
}

SourceState WorkingCopy::sourceState() const {
    struct stat st {};
    const Place& place = m_sourcePlace;
    if (::fstatat(place.folder(), place.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {m_sourceFd ? SourceState::Deleted : SourceState::Same, {}};
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlinkat(place.folder(), place.name().c_str(), target, sizeof target);
        return {SourceState::ReplacedByLink, std::string(target, n > 0 ? static_cast<size_t>(n) : 0)};
    }
    const FileIdentity now = IdentityFromStat(st);
    if (!m_sourceFd || now.device != m_sourceIdentity.device || now.inode != m_sourceIdentity.inode)
        return {SourceState::ReplacedByFile, {}};
    if (now != m_sourceIdentity) return {SourceState::Written, {}};
    return {st.st_nlink > 1 && m_namesAtOpen <= 1 ? SourceState::GainedNames : SourceState::Same, {}};
}

int WorkingCopy::createCopyTemp(std::string& temp) const {
    const int fd = CreateOwnTemp(m_copyPlace, m_rights ? &*m_rights : nullptr, temp,
                                 ReadableName(m_source) + ": its working copy cannot be made in the folder " +
                                     ReadableName(m_copyPlace.folderShown()));
    // The copy is the user's alone to write: the source's readers, and no other writer (after
    // an ACL, this also takes the write away from its named entries through the mask).
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        ::fchmod(fd, st.st_mode & 0777 & ~(S_IWGRP | S_IWOTH));
    LockOwnFile(fd);
    return fd;
}

void WorkingCopy::publish(const std::string& temp, int fd) {
    const int now = PutInPlace(m_copyPlace, temp, fd, m_copyFd);
    if (m_copyFd >= 0) ::close(m_copyFd);
    m_copyFd = now;
    LockOwnFile(m_copyFd);
}

void WorkingCopy::readCopyInto(const SeenBytes& text) {
    if (!text) return;
    FileReader copy = readCopy();
    ContentHash hash;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (size_t n = copy.read(buffer.get(), kChunk)) {
        text(buffer.get(), n);
        hash.add(buffer.get(), n);
    }
    m_copyBytes = hash;
}

void WorkingCopy::convertSource(FileReader& source, const SeenBytes& seen, const SeenBytes& text) {
    std::string temp;
    const int fd = createCopyTemp(temp);
    TempSink sink(fd, m_copyPlace, temp, copyPath());
    ContentHash hash;
    {
        // The copy is written while the text goes on into the window.
        QueuedWriter queued(fd, copyPath());
        HashingSink hashed(&queued);
        ConvertBytes(source, hashed, ToEditCode, seen, text);
        queued.finish();
        hash = hashed.hash();
    }
    markFile(fd, hash);
    const int written = sink.release();
    publish(temp, written);
    m_copyHoldsText = false;
    m_copyBytes = hash;
    markInLockFile();
}

void WorkingCopy::writeCopy(const WriteText& text, const SaveProgress& progress) {
    std::string temp;
    const int fd = createCopyTemp(temp);
    TempSink sink(fd, m_copyPlace, temp, copyPath());
    HashingSink hashed(&sink);
    CountingSink counting(hashed, progress, SavePass::Copy);  // a stop drops the new file
    text(counting);
    markFile(fd, hashed.hash());
    const int written = sink.release();
    publish(temp, written);
    m_copyHoldsText = true;
    m_copyBytes = hashed.hash();
    markInLockFile();
    m_lockFile.refresh();
}

namespace {

struct Declined {};

}  // namespace

bool WorkingCopy::save(const WriteText& text, const std::function<void()>& sourceWritten,
                       const std::function<bool()>& proceed, const SaveProgress& progress,
                       const ConfirmReplace& confirm) {
    // A copy that holds the text already (a pause save came after the last change) is kept.
    HashingSink given;
    if (m_copyBytes) text(given);
    if (m_copyFd >= 0 && m_copyBytes && SameBytes(*m_copyBytes, given.hash())) {
        m_copyHoldsText = true;
        m_lockFile.refresh();
        if (progress) progress(SavePass::Copy, given.hash().bytes(), true);
    } else {
        writeCopy(text, progress);
    }
    if (proceed && !proceed()) return false;
    RemoveStaleTemps(m_sourcePlace);
    try {
        if (!writeSource(text, progress, confirm)) return false;
    } catch (const Declined&) {
        return false;
    }
    if (sourceWritten) sourceWritten();
    removeCopy();
    return true;
}

bool WorkingCopy::writeSource(const WriteText& text, const SaveProgress& progress, const ConfirmReplace& confirm) {
    SourceState accepted = sourceState();
    if (accepted.change != SourceState::Same && !(confirm && confirm(accepted))) return false;
    // Asked again when the name changed while the text was converted, right before the rename.
    auto check = [&] {
        SourceState now = sourceState();
        // Whole-second times keep size and time through a quick rewrite: the bytes tell.
        if (now.change == SourceState::Same && sourceBytesChanged()) now.change = SourceState::Written;
        if (now == accepted) return;
        if (!confirm || !confirm(now)) throw Declined{};
        accepted = now;
    };
    FileReader copy(m_copyFd, copyPath());
    // The last point to stop before the source may change: an in-place writer reserves
    // room, and so may lengthen the source, as it opens.
    if (progress) progress(SavePass::Source, 0, true);
    // The file opened is written only while it still stands at the name; otherwise a new
    // regular file takes the name, with the rights recorded at the open.
    const bool ownFile = accepted.change == SourceState::Same || accepted.change == SourceState::Written ||
                         accepted.change == SourceState::GainedNames;
    SafeFileWriter target(m_sourcePlace, ownFile ? m_sourceFd.get() : -1, m_rights ? &*m_rights : nullptr,
                          SafeFileWriter::Flush::Yes, m_copyBytes->bytes());
    target.setLetGo([this] { m_sourceFd.reset(); });
    HashingSink hashed(&target);
    // A new file beside the source goes with a stop; a file rewritten in place runs to its end.
    CountingSink counting(hashed, progress, SavePass::Source, !target.inPlace());
    MappingSink converting(counting, ToServerCode);
    if (target.inPlace()) {
        // In place there is no going back: the bytes come from the copy, which holds the text.
        ConvertBytes(copy, counting, ToServerCode);
    } else {
        // The text converted as the window gives it out, not read back from the copy on the
        // server; it must be the text the copy holds.
        HashingSink givenText(&converting);
        text(givenText);
        if (!SameBytes(givenText.hash(), *m_copyBytes))
            throw Exception("The text changed while it was saved; " + ReadableName(m_source) + " was not written.");
    }
    UniqueFd written = target.commit(target.inPlace() ? std::function<void()>() : std::function<void()>(check));
    struct stat st {};
    ::fstat(written.get(), &st);
    m_sourceIdentity = IdentityFromStat(st);
    m_namesAtOpen = st.st_nlink;  // told, or asked about
    m_rights = FileRights::of(written.get(), m_source);
    m_sourceFd = std::move(written);
    m_sourceHash.reset();
    if (coarseTimes()) m_sourceHash = hashed.hash().value();
    return true;
}

void WorkingCopy::removeCopy() {
    const int held = m_copyFd;
    m_copyFd = -1;
    m_copyHoldsText = false;
    m_copyBytes.reset();
    RemoveOwnFile(m_copyPlace, held);
}

void WorkingCopy::discard() {
    if (!m_copyHoldsText) return;
    // The file is gone or is somebody else's now: the copy keeps the only text of the
    // window, as the close question's No leaves it, and the next Open offers it back.
    if (!m_sourceFd || sourceState().change != SourceState::Same) return;
    FileReader source(m_sourceFd.get(), m_source);
    convertSource(source);
}

}  // namespace kiv
