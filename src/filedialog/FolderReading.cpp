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
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

}  // namespace

FolderEntry EntryAt(int dirFd, const QByteArray& name) {
    FolderEntry entry;
    entry.name = name;
    entry.utf8 = IsUtf8Name(name);
    entry.shown = ShownName(name);
    entry.sortKey = nameCollator().sortKey(entry.shown);
    struct stat st {};
    if (fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.kind = EntryKind::Other;
        return entry;
    }
    if (S_ISLNK(st.st_mode)) {
        entry.link = true;
        if (fstatat(dirFd, name.constData(), &st, 0) != 0) {
            entry.brokenLink = true;
            entry.kind = EntryKind::Other;
            return entry;
        }
    }
    entry.kind = kindOf(st.st_mode);
    entry.size = st.st_size;
    entry.modifiedSecs = st.st_mtim.tv_sec;
    return entry;
}

void ReadFolder(const QByteArray& folder, const DeliverEntries& deliver) {
    const QByteArray path = folder.isEmpty() ? QByteArray("/") : folder;
    UniqueFd fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) throw EInOutError(errno, ReadableName(path.toStdString()));
    DIR* dir = fdopendir(fd.get());
    if (!dir) throw EInOutError(errno, ReadableName(path.toStdString()));
    const int dirFd = fd.release();
    struct Closer {
        DIR* d;
        ~Closer() { closedir(d); }
    } closer{dir};

    std::vector<FolderEntry> batch;
    size_t delivered = 0;
    auto since = Clock::now();
    auto flush = [&] {
        delivered += batch.size();
        since = Clock::now();
        return deliver(std::exchange(batch, {}));
    };
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir);
        if (!d) break;
        const QByteArray name(d->d_name);
        if (name == "." || name == "..") continue;
        batch.push_back(EntryAt(dirFd, name));
        const bool full = batch.size() >= std::max(kFirstBatch, delivered);
        if ((full || Clock::now() - since >= kLongestWait) && !flush()) return;
    }
    const int readError = errno;
    if (!batch.empty() && !flush()) return;
    if (readError != 0) throw EInOutError(readError, ReadableName(path.toStdString()));
}

}  // namespace kiv
