/*
 * Keeps one small text file beside a working copy for as long as its text is open. take() makes
 * the file exclusively, or reads the one in its way and either refuses or removes it as stale and
 * tries again. The open descriptor then stands for the claim: refresh() and setCopyMark() work
 * through it and do nothing without it, and release() compares it with the name before removing
 * anything. Readers judge a lock by its fields and by its modification time, which is why
 * refresh() touches only the times.
 */
#include "files/LockFile.h"

#include "base/Errors.h"
#include "base/ReadableName.h"
#include "files/FileFacts.h"
#include "files/FileSystem.h"
#include "files/OwnFile.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr size_t kMostLockBytes = 1024;
constexpr size_t kMostFieldBytes = 200;
constexpr size_t kMostCopyMarkBytes = 512;  // fixed fields and a name of up to 255 bytes

std::string lockName(const Place& copy) {
    return "." + copy.name() + ".lock";
}

std::string hostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}



// A field as written by us: one short line of printable characters; anything else is
// somebody's data and is left out of every message.
std::string field(const std::string& value, size_t most = kMostFieldBytes) {
    // A value that is too long is dropped whole, not cut, so a message never shows half a name.
    if (value.size() > most) return {};
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F) return {};
    return value;
}

std::string contents(const std::string& copyMark, int64_t since) {
    // parse() reads these lines back by the word before the first blank; the first line matches no
    // key there and is skipped.
    std::string text = "kivedit lock\nuser " + UserName(::geteuid()) + "\nhost " + hostName() + "\npid " +
                       std::to_string(::getpid()) + "\nsince " + std::to_string(since) + "\n";
    if (!copyMark.empty()) text += "copy " + copyMark + "\n";
    return text;
}

// Also takes an empty text: the user then comes from the file's owner, since from its modification
// time, and pid stays 0, which stale() and describe() treat as unknown.
LockHolder parse(const std::string& text, const struct stat& st, int folder) {
    LockHolder holder;
    holder.refreshed = st.st_mtim.tv_sec;
    holder.ownedByUser = OwnedByUser(folder, st.st_uid);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string key = line.substr(0, blank);
        // Only the first blank separates, so a value may hold blanks itself.
        const std::string value = field(line.substr(blank + 1), key == "copy" ? kMostCopyMarkBytes : kMostFieldBytes);
        if (key == "user") holder.user = value;
        else if (key == "host") holder.host = value;
        else if (key == "pid") holder.pid = std::atol(value.c_str());
        else if (key == "since") holder.since = std::atoll(value.c_str());
        else if (key == "copy") holder.copyMark = value;
    }
    // A lock file of another user names that user, whatever it says.
    if (!holder.ownedByUser || holder.user.empty()) holder.user = UserName(st.st_uid);
    if (holder.since == 0) holder.since = holder.refreshed;
    return holder;
}


// Compares the file now at the name with the one seen earlier, so that a lock file somebody else
// put there meanwhile stays.
void removeIfStill(const Place& place, const struct stat& was) {
    struct stat now {};
    if (::fstatat(place.folder(), place.name().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, was))
        RemoveClosedFile(place.folder(), place.name().c_str());
}

}  // namespace

bool LockHolder::stale(int64_t now) const {
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
    // gone; EPERM would mean that it runs under another user.
    if (host == hostName() && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    // With a limit of 600 seconds, a file refreshed at 1000 is still live at 1600 and stale from
    // 1601.
    return now - refreshed > kLockFileStaleAfter;
}

std::string LockHolder::describe() const {
    std::string text = user;
    if (!host.empty()) text += " on " + host;
    if (pid > 0) text += " (process " + std::to_string(pid) + ")";
    return text + " since " + TimeText(since);
}

void LockFile::moveWith(const Place& copy, const std::string& asideCopy) {
    const Place lock = copy.sibling(lockName(copy));
    struct stat st {};
    if (::fstatat(lock.folder(), lock.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
    // With a copy "a" set aside as "a.1", ".a.lock" becomes ".a.1.lock". The device and inode make
    // SetAside refuse when another file took the name after the look above.
    SetAside(lock, st.st_dev, st.st_ino, lockName(copy.sibling(asideCopy)));
}

std::optional<LockHolder> LockFile::read(const Place& copy) {
    const Place lock = copy.sibling(lockName(copy));
    UniqueFd fd(Retried([&] {
        return ::openat(lock.folder(), lock.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat st {};
    if (!fd) {
        // One we may not read still says that somebody holds the text; a link or anything
        // but a plain file is nobody's lock file.
        if (errno != EACCES || ::fstatat(lock.folder(), lock.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            return std::nullopt;
        return parse({}, st, lock.folder());
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text(kMostLockBytes, '\0');
    const ssize_t n = ::pread(fd.get(), text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return parse(text, st, lock.folder());
}

LockFile LockFile::take(const Place& copy, const std::string& source, const std::string& copyMark) {
    LockFile taken;
    const Place lock = copy.sibling(lockName(copy));
    // Each round can lose the name to another editor again, so the tries are bounded. When they
    // run out, the result is returned without a lock, and held() tells the caller.
    for (int tries = 0; tries < 3; ++tries) {
        const int fd = CreateExclusive(lock.folder(), lock.name().c_str(), O_WRONLY, 0644);
        if (fd >= 0) {
            taken.m_fd.reset(fd);
            taken.m_place.emplace(lock.sibling(lock.name()));
            // Kept so that setCopyMark() can write the same start time again.
            taken.m_since = ::time(nullptr);
            const std::string text = contents(copyMark, taken.m_since);
            if (::write(fd, text.data(), text.size()) < 0) {
                // An empty lock file still names its owner.
            }
            return taken;
        }
        if (errno != EEXIST) return taken;  // a folder we may not write: nothing of ours can stand there
        const std::optional<LockHolder> holder = read(copy);
        if (!holder) continue;  // gone meanwhile
        if (!holder->stale(::time(nullptr)))
            throw EFileRefused(ReadableName(source) + " is being edited by " + holder->describe() + ".",
                               "It was not opened here, so that neither window loses text.");
        taken.m_stale = holder;
        struct stat st {};
        if (::fstatat(lock.folder(), lock.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            removeIfStill(lock, st);
    }
    return taken;
}

LockFile& LockFile::operator=(LockFile&& other) {
    if (this != &other) {
        // Our own lock file has to go from the folder before its place and descriptor are
        // overwritten; for a self-assignment this would drop the lock being kept, hence the check.
        release();
        m_place = std::move(other.m_place);
        m_fd = std::move(other.m_fd);
        m_stale = std::move(other.m_stale);
        m_since = other.m_since;
    }
    return *this;
}

LockFile::~LockFile() {
    release();
}

void LockFile::refresh() {
    if (!m_fd) return;
    // The time itself, not UTIME_NOW: GVfs's bridge sets the time to 0 for that.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Access time first, then modification time; the second is what parse() takes as refreshed.
    const struct timespec times[2] = {now, now};
    ::futimens(m_fd.get(), times);
}

void LockFile::setCopyMark(const std::string& copyMark) {
    if (!m_fd) return;
    const std::string text = contents(copyMark, m_since);
    // Written over the old text from offset 0 and cut only afterwards, so the file is never empty
    // in between. The cut removes what a longer old mark leaves behind the new text.
    if (::pwrite(m_fd.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return;
    struct stat st {};
    if (::fstat(m_fd.get(), &st) == 0 && st.st_size > static_cast<off_t>(text.size()))
        (void)::ftruncate(m_fd.get(), static_cast<off_t>(text.size()));
}

void LockFile::release() {
    if (!m_fd || !m_place) return;
    struct stat ours {};
    // The identity must be read while the descriptor is open. If that fails, the file is left in
    // place, to be found stale later.
    const bool known = ::fstat(m_fd.get(), &ours) == 0;
    m_fd.reset();  // a share keeps an open file removed as a hidden one
    if (known) removeIfStill(*m_place, ours);
    m_place.reset();
}

}  // namespace kiv
