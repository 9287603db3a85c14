/*
 * Reads a folder in two passes over one open descriptor. The first takes names and kinds from
 * readdir through entryAt; the second, made only when details are wanted, runs detailsAt on the
 * remembered names. Both hand their results over through Batches, and a false from the receiver
 * ends the whole read at once. An entry's index is its place in the order of delivery, which ties
 * the second pass to the first.
 */
#include "filedialog/FolderReading.h"

#include "base/Errors.h"
#include "base/ReadableName.h"
#include "files/UniqueFd.h"
#include "filedialog/ShownName.h"

#include <QCollator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace kiv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFirstBatch = 256;
constexpr auto kLongestWait = std::chrono::milliseconds(100);

EntryKind kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::File;
    return EntryKind::Other;
}

// Names compare as a person expects in a list: case aside, numbers by value.
QCollator& nameCollator() {
    // Set up once for each thread, so reading threads share no collator. Numeric mode puts "page2"
    // before "page10".
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

// What the entry is from readdir's type, or from lstat where the file system gives none.
// A link lists as a file until its details follow it.
FolderEntry entryAt(int dirFd, const dirent& d) {
    FolderEntry entry;
    // A copy, because readdir may reuse its buffer on the next call.
    entry.name = QByteArray(d.d_name);
    entry.utf8 = IsUtf8Name(entry.name);
    entry.shown = ShownName(entry.name);
    entry.sortKey = nameCollator().sortKey(entry.shown);
    unsigned char type = d.d_type;
    if (type == DT_UNKNOWN) {
        struct stat st {};
        // Not followed, so that a link is still seen as a link. If this fails too, the entry
        // becomes Other.
        if (fstatat(dirFd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) type = IFTODT(st.st_mode);
    }
    entry.link = type == DT_LNK;
    entry.kind = type == DT_DIR ? EntryKind::Folder : type == DT_REG || entry.link ? EntryKind::File : EntryKind::Other;
    return entry;
}

// A link's details are those of what it points to.
EntryDetails detailsAt(int dirFd, size_t index, const QByteArray& name, bool link) {
    EntryDetails details;
    details.index = index;
    struct stat st {};
    // Flag 0 follows the link. A failure leaves size and time at 0, and only a link is then marked
    // broken.
    if (fstatat(dirFd, name.constData(), &st, link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        details.kind = EntryKind::Other;
        details.brokenLink = link;
        return details;
    }
    details.kind = kindOf(st.st_mode);
    details.size = st.st_size;
    details.modifiedSecs = st.st_mtim.tv_sec;
    return details;
}

// Hands a batch over when it is big enough for what has been delivered, or has waited.
template <typename T>
class Batches {
public:
    explicit Batches(const std::function<bool(std::vector<T>&&)>& deliver) : m_deliver(deliver) {}

    bool add(T item) {
        m_batch.push_back(std::move(item));
        // Batches go out at 256, 256, 512, 1024 items and so on, each as large as all before it,
        // so a receiver that rebuilds its list for each batch does so few times. The wait is
        // checked only when an item is added.
        const bool full = m_batch.size() >= std::max(kFirstBatch, m_delivered);
        return (full || Clock::now() - m_since >= kLongestWait) ? flush() : true;
    }
    bool flush() {
        if (m_batch.empty()) return true;
        m_delivered += m_batch.size();
        m_since = Clock::now();
        return m_deliver(std::exchange(m_batch, {}));
    }

private:
    // A reference, so the caller's function must outlive this object.
    const std::function<bool(std::vector<T>&&)>& m_deliver;
    std::vector<T> m_batch;
    size_t m_delivered = 0;
    Clock::time_point m_since = Clock::now();
};

std::function<void(const QByteArray&)> g_pause;

}  // namespace

void SetFolderReadPause(std::function<void(const QByteArray& folder)> pause) {
    g_pause = std::move(pause);
}

void ReadFolder(const QByteArray& folder, const DeliverEntries& deliver, const DeliverDetails& details) {
    const QByteArray path = folder.isEmpty() ? QByteArray("/") : folder;
    UniqueFd fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) throw EInOutError(errno, ReadableName(path.toStdString()));
    // On success the stream owns the descriptor. It is released from fd only afterwards, so a
    // failed fdopendir still leaves it to fd to close, and a good one is closed once, by Closer.
    DIR* dir = fdopendir(fd.get());
    if (!dir) throw EInOutError(errno, ReadableName(path.toStdString()));
    const int dirFd = fd.release();
    struct Closer {
        DIR* d;
        ~Closer() { closedir(d); }
    } closer{dir};

    struct Undetailed {
        size_t index;
        QByteArray name;
        bool link;
    };
    std::vector<Undetailed> undetailed;
    Batches<FolderEntry> entries(deliver);
    size_t index = 0;
    for (;;) {
        if (g_pause) g_pause(folder);
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be 0 before the call.
        errno = 0;
        const dirent* d = readdir(dir);
        if (!d) break;
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
        FolderEntry entry = entryAt(dirFd, *d);
        if (details) undetailed.push_back({index, entry.name, entry.link});
        ++index;
        if (!entries.add(std::move(entry))) return;
    }
    // Kept before flush, whose receiver may change errno. The throw comes after it, so that the
    // names read so far are delivered.
    const int readError = errno;
    if (!entries.flush()) return;
    if (readError != 0) throw EInOutError(readError, ReadableName(path.toStdString()));

    // Without details, undetailed is empty and flush has nothing to hand over, so the empty
    // function is not called.
    Batches<EntryDetails> detailBatches(details);
    for (const Undetailed& u : undetailed)
        if (!detailBatches.add(detailsAt(dirFd, u.index, u.name, u.link))) return;
    detailBatches.flush();
}

}  // namespace kiv
