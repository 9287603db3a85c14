#pragma once
// The file dialog's list: the entries of one folder, read by their bytes on a thread of
// their own and shown as they arrive; folders first, then by name as a person reads it,
// filtered by the chosen patterns and the hidden-files switch. A folder that cannot be
// read leaves the list empty and says why in error().
#include "filedialog/FolderEntry.h"

#include <QAbstractTableModel>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <vector>

namespace kiv {

struct FolderRead;

class FolderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, EncodingColumn, SizeColumn, ModifiedColumn, ColumnCount };
    static constexpr int NameBytesRole = Qt::UserRole + 1;

    explicit FolderModel(QObject* parent = nullptr);
    ~FolderModel() override;

    // Starts reading folder (its bytes, absolute); the rows go at once.
    void setFolder(const QByteArray& folder);
    QByteArray folder() const { return m_folder; }
    // Every name has been read, with its size and time (or the folder could not be read).
    bool isComplete() const { return m_complete; }
    // Why the folder could not be read, as the program says it; empty when it could.
    QString error() const { return m_error; }

    // Patterns as a filter lists them ("*.txt; *.doc"); folders always show.
    void setNamePatterns(const QString& patterns);
    void setShowHidden(bool show);
    bool showHidden() const { return m_showHidden; }
    // Lists only folders (the path field's completion).
    void setFoldersOnly(bool only);

    const FolderEntry& entry(int row) const { return m_entries[static_cast<size_t>(m_rows[static_cast<size_t>(row)])]; }
    // Every entry read so far, shown or not.
    const std::vector<FolderEntry>& entries() const { return m_entries; }
    // The row of the entry with these bytes, or -1 when none shows.
    int rowOfName(const QByteArray& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The whole folder has been read, or could not be (error()).
    void completed();

private:
    static void readOnThread(std::shared_ptr<FolderRead> read, QByteArray folder);
    void addEntries(std::vector<FolderEntry>&& entries);
    void addDetails(const std::vector<EntryDetails>& details);
    void finish(const QString& error);
    bool passes(const FolderEntry& entry) const;
    void arrangeRows();
    std::function<bool(int, int)> rowOrder() const;

    QByteArray m_folder;
    std::shared_ptr<FolderRead> m_read;
    std::vector<FolderEntry> m_entries;
    std::vector<int> m_rows;  // indexes into m_entries, in the order shown
    QList<QRegularExpression> m_patterns;
    bool m_showHidden = false;
    bool m_foldersOnly = false;
    bool m_complete = false;
    QString m_error;
};

}  // namespace kiv
