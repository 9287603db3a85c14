/*
 * Completes the last part of a typed path from a FolderModel that lists the folder before it.
 * follow rereads that folder when the typed part up to the last slash changes.
 */
#include "filedialog/PathCompleter.h"

#include "filedialog/FolderModel.h"
#include "filedialog/FolderPaths.h"

#include <QLineEdit>

namespace kiv {

PathCompleter::PathCompleter(QLineEdit* edit, std::function<QByteArray()> base)
    : QCompleter(edit), m_folders(new FolderModel(this)), m_base(std::move(base)) {
    m_folders->setFoldersOnly(true);
    m_folders->setShowHidden(true);
    setModel(m_folders);
    setCaseSensitivity(Qt::CaseInsensitive);
    setCompletionColumn(FolderModel::NameColumn);
    setCompletionRole(Qt::DisplayRole);
    edit->setCompleter(this);
    connect(edit, &QLineEdit::textEdited, this, &PathCompleter::follow);
}

// One part only, as the model is a flat list: "/srv/te" is matched by "te", and pathFromIndex puts
// "/srv/" back in front.
QStringList PathCompleter::splitPath(const QString& path) const {
    return {path.section(QLatin1Char('/'), -1)};
}

QString PathCompleter::pathFromIndex(const QModelIndex& index) const {
    return m_typedFolder + index.data(Qt::DisplayRole).toString();
}

void PathCompleter::follow(const QString& text) {
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return;
    const QString typedFolder = text.left(slash + 1);
    if (typedFolder == m_typedFolder) return;
    m_typedFolder = typedFolder;
    const QByteArray folder = CleanFolderPath(PathOfTyped(typedFolder, m_base()));
    // Another spelling of the same folder, such as "/srv//" after "/srv/", keeps a finished list.
    if (folder != m_folders->folder() || !m_folders->isComplete()) m_folders->setFolder(folder);
}

}  // namespace kiv
