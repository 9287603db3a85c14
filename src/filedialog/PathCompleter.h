#pragma once
// Completion for the dialog's path field: the folders of the folder typed so far, read by
// their bytes as the list reads them and offered as they arrive.
#include <QCompleter>

#include <functional>

class QLineEdit;

namespace kiv {

class FolderModel;

class PathCompleter : public QCompleter {
    Q_OBJECT
public:
    // base gives the folder a relative path starts from.
    PathCompleter(QLineEdit* edit, std::function<QByteArray()> base);

    QStringList splitPath(const QString& path) const override;
    QString pathFromIndex(const QModelIndex& index) const override;

private:
    void follow(const QString& text);

    FolderModel* m_folders;
    std::function<QByteArray()> m_base;
    QString m_typedFolder;  // the text up to and including its last "/"
};

}  // namespace kiv
