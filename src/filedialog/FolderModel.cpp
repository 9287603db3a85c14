/*
 * Fills a table with one folder's entries from a detached thread. setFolder starts readOnThread,
 * which runs ReadFolder and posts its batches through FolderRead to addEntries, then addDetails,
 * then finish, in that order and on the model's thread. Entries stay in m_entries as they arrived,
 * because details name them by that position; only m_rows is filtered by passes and sorted by
 * rowOrder. A new filter therefore rebuilds m_rows without reading the folder again. A read that
 * is no longer wanted is abandoned, not waited for.
 */
#include "filedialog/FolderModel.h"

#include "base/Errors.h"
#include "filedialog/FolderReading.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <mutex>
#include <thread>

namespace kiv {

// Between a reading thread and its model. The thread may outlive the model (a share
// that does not answer keeps it in a system call), so it hands entries over only while
// the model still waits for them.
struct FolderRead : std::enable_shared_from_this<FolderRead> {
    // Guards model, which is null once abandoned. post holds it through invokeMethod, so a model
    // being destroyed waits in abandon until the call is queued.
    std::mutex mutex;
    FolderModel* model = nullptr;

    // Runs call(model) on the model's thread, unless the model has stopped waiting by then.
    template <typename F>
    bool post(F&& call) {
        std::lock_guard lock(mutex);
        if (!model) return false;
        QMetaObject::invokeMethod(
            model,
            [self = shared_from_this(), call = std::forward<F>(call)]() mutable {
                // Asked again, as the model may have given up this read since the call was queued.
                // No lock is needed, because abandon runs on this same thread.
                if (self->model) call(self->model);
            },
            Qt::QueuedConnection);
        return true;
    }
    void abandon() {
        std::lock_guard lock(mutex);
        model = nullptr;
    }
};

namespace {

QString errorText(const Exception& e) {
    return e.detail().empty() ? QString::fromStdString(e.what())
                              : QString::fromStdString(e.detail()) + QLatin1String(": ") + QString::fromStdString(e.what());
}

}  // namespace

// Static, and given its own copy of the path, so that it touches no member of a model that may be
// gone. Once post returns false, ReadFolder stops and finish is not sent; an exception becomes the
// text finish receives.
void FolderModel::readOnThread(std::shared_ptr<FolderRead> read, QByteArray folder) {
    bool going = true;
    QString error;
    try {
        ReadFolder(
            folder,
            [&](std::vector<FolderEntry>&& batch) {
                going = read->post([batch = std::move(batch)](FolderModel* model) mutable {
                    model->addEntries(std::move(batch));
                });
                return going;
            },
            [&](std::vector<EntryDetails>&& batch) {
                going = read->post([batch = std::move(batch)](FolderModel* model) { model->addDetails(batch); });
                return going;
            });
    } catch (const Exception& e) {
        error = errorText(e);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    if (going) read->post([error](FolderModel* model) { model->finish(error); });
}

namespace {

QString sizeText(qint64 size) {
    return QLocale::system().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

FolderModel::FolderModel(QObject* parent) : QAbstractTableModel(parent) {}

FolderModel::~FolderModel() {
    if (m_read) m_read->abandon();
}

void FolderModel::setFolder(const QByteArray& folder) {
    // Batches of the old folder still in the event queue now find no model and do nothing, so they
    // cannot land among the new rows.
    if (m_read) m_read->abandon();
    beginResetModel();
    m_folder = folder;
    m_entries.clear();
    m_rows.clear();
    m_complete = false;
    m_error.clear();
    endResetModel();
    m_read = std::make_shared<FolderRead>();
    m_read->model = this;
    // Detached, since joining a thread stuck in a system call would block the dialog too. The
    // read's model has to be set before the thread starts.
    std::thread(readOnThread, m_read, folder).detach();
}

// The new entries that show are sorted and merged in among the rows already sorted.
void FolderModel::addEntries(std::vector<FolderEntry>&& entries) {
    beginResetModel();
    const size_t firstNew = m_rows.size();
    for (FolderEntry& e : entries) {
        m_entries.push_back(std::move(e));
        if (passes(m_entries.back())) m_rows.push_back(static_cast<int>(m_entries.size() - 1));
    }
    // Taken after the loop, because push_back may move the vector's storage. With 256 sorted rows
    // and 100 new ones, rows 256 to 355 are sorted, then merged with the first 256.
    const auto middle = m_rows.begin() + static_cast<std::ptrdiff_t>(firstNew);
    std::sort(middle, m_rows.end(), rowOrder());
    std::inplace_merge(m_rows.begin(), middle, m_rows.end(), rowOrder());
    endResetModel();
}

// A link that turns out to point to a folder, or to nothing, moves to its place.
void FolderModel::addDetails(const std::vector<EntryDetails>& details) {
    bool moved = false;
    for (const EntryDetails& d : details) {
        if (d.index >= m_entries.size()) continue;
        FolderEntry& e = m_entries[d.index];
        // The kind decides whether an entry passes and where it stands, so a change means
        // rearranging the rows; size and time alone only repaint their columns. A broken link
        // counts as moved, since it goes from File to Other.
        moved = moved || e.kind != d.kind;
        e.kind = d.kind;
        e.brokenLink = d.brokenLink;
        e.size = d.size;
        e.modifiedSecs = d.modifiedSecs;
        e.detailed = true;
    }
    if (moved) {
        beginResetModel();
        arrangeRows();
        endResetModel();
    } else if (!m_rows.empty()) {
        emit dataChanged(index(0, SizeColumn), index(rowCount() - 1, ModifiedColumn));
    }
}

void FolderModel::finish(const QString& error) {
    // The running call holds its own reference, so this does not destroy the read under it.
    // Entries delivered before an error keep their rows, and the state is set before the signal so
    // that slots see it.
    m_read.reset();
    m_complete = true;
    m_error = error;
    emit completed();
}

void FolderModel::setNamePatterns(const QString& patterns) {
    m_patterns.clear();
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = p.trimmed();
        if (pattern.isEmpty()) continue;
        // The converted expression matches whole names, so "*.txt" takes "A.TXT" but not
        // "a.txt.bak". With no patterns left, passes lets files of every name through.
        m_patterns << QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::DefaultWildcardConversion),
            QRegularExpression::CaseInsensitiveOption);
    }
    beginResetModel();
    arrangeRows();
    endResetModel();
}

void FolderModel::setFoldersOnly(bool only) {
    beginResetModel();
    m_foldersOnly = only;
    arrangeRows();
    endResetModel();
}

void FolderModel::setShowHidden(bool show) {
    if (show == m_showHidden) return;
    beginResetModel();
    m_showHidden = show;
    arrangeRows();
    endResetModel();
}

// Hidden folders obey the hidden switch too. A link to a folder is of kind File until its details
// come, so under m_foldersOnly it appears only when addDetails rearranges the rows.
bool FolderModel::passes(const FolderEntry& entry) const {
    if (entry.hidden() && !m_showHidden) return false;
    if (m_foldersOnly) return entry.kind == EntryKind::Folder;
    if (entry.kind == EntryKind::Folder || m_patterns.isEmpty()) return true;
    return std::any_of(m_patterns.begin(), m_patterns.end(),
                       [&](const QRegularExpression& re) { return re.match(entry.shown).hasMatch(); });
}

// Folders first, then by name as a person reads it; names that read the same keep an
// order of their own (UTF-8 first, then by bytes), so that the list does not shuffle them.
std::function<bool(int, int)> FolderModel::rowOrder() const {
    // Compares indexes into m_entries, not rows, and needs a sortKey in each entry, which
    // ReadFolder sets.
    return [this](int a, int b) {
        const FolderEntry& x = m_entries[static_cast<size_t>(a)];
        const FolderEntry& y = m_entries[static_cast<size_t>(b)];
        const bool xFolder = x.kind == EntryKind::Folder, yFolder = y.kind == EntryKind::Folder;
        if (xFolder != yFolder) return xFolder;
        if (const int c = x.sortKey->compare(*y.sortKey); c != 0) return c < 0;
        if (x.utf8 != y.utf8) return x.utf8;
        return x.name < y.name;
    };
}

void FolderModel::arrangeRows() {
    m_rows.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (passes(m_entries[i])) m_rows.push_back(static_cast<int>(i));
    std::sort(m_rows.begin(), m_rows.end(), rowOrder());
}

int FolderModel::rowOfName(const QByteArray& name) const {
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_entries[static_cast<size_t>(m_rows[row])].name == name) return static_cast<int>(row);
    return -1;
}

int FolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FolderEntry& e = entry(index.row());
    if (role == NameBytesRole) return e.name;
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        switch (column) {
        case NameColumn:
            // PathCompleter completes with this text, so the slash goes into the path field as
            // well.
            return e.kind == EntryKind::Folder ? e.shown + QLatin1Char('/') : e.shown;
        case EncodingColumn:
            return e.utf8 ? QString() : QStringLiteral("ISO 8859-2");
        case SizeColumn:
            // Blank until the details arrive, so that a size not yet read does not look like 0
            // bytes.
            return e.kind == EntryKind::File && e.detailed ? sizeText(e.size) : QString();
        case ModifiedColumn:
            return e.brokenLink || !e.detailed ? QString()
                                               : QLocale::system().toString(
                                                     QDateTime::fromSecsSinceEpoch(e.modifiedSecs), QLocale::ShortFormat);
        }
    }
    // Puts into words what the list tells by a slash, a tooltip or another column.
    if (role == Qt::AccessibleTextRole && column == NameColumn) {
        QString text = e.shown;
        if (e.kind == EntryKind::Folder) text += QStringLiteral(", folder");
        if (e.link) text += e.brokenLink ? QStringLiteral(", broken link") : QStringLiteral(", link");
        if (!e.utf8) text += QStringLiteral(", name in ISO 8859-2");
        return text;
    }
    if (role == Qt::ToolTipRole && column == NameColumn && e.link)
        return e.brokenLink ? QStringLiteral("A link to nothing") : QStringLiteral("A link");
    if (role == Qt::TextAlignmentRole && column == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case EncodingColumn:
        return QStringLiteral("Name encoding");
    case SizeColumn:
        return QStringLiteral("Size");
    case ModifiedColumn:
        return QStringLiteral("Modified");
    }
    return {};
}

}  // namespace kiv
