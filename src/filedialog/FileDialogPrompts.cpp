/*
 * Answers the program's requests for a file name with FileDialog, turning paths into bytes on the
 * way in and back on the way out. The object registers itself on construction and unregisters on
 * destruction, so it must live as long as such requests may come.
 */
#include "filedialog/FileDialogPrompts.h"

#include "filedialog/FileDialog.h"
#include "files/FileNames.h"

namespace kiv {
namespace {

// The chosen path as the program keeps names: bytes that are not UTF-8 as U+DC00 + byte.
QString run(QWidget* parent, const FileDialogRequest& request) {
    FileDialog dialog(parent, request);
    // An empty string tells the caller that nothing was chosen.
    if (dialog.exec() != QDialog::Accepted || !dialog.choice()) return {};
    return PathFromBytes(dialog.choice()->path());
}

}  // namespace

FileDialogPrompts::FileDialogPrompts(std::function<QStringList()> recentFiles)
    : m_recentFiles(std::move(recentFiles)) {
    Prompts::installFileDialogs(this);
}

FileDialogPrompts::~FileDialogPrompts() {
    Prompts::installFileDialogs(nullptr);
}

QString FileDialogPrompts::openFileName(QWidget* parent, const QString& folder, const QList<FileFilter>& filters) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.folder = BytesOfPath(folder);
    request.filters = filters;
    // Asked for at each opening, so the places follow the present list; without a function there
    // are none.
    request.recentFiles = m_recentFiles ? m_recentFiles() : QStringList();
    return run(parent, request);
}

QString FileDialogPrompts::saveFileName(QWidget* parent, const QList<FileFilter>& filters, const QString& defaultSuffix) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    // No folder is set, so the dialog starts where the last choice was made.
    request.filters = filters;
    request.defaultSuffix = defaultSuffix;
    request.recentFiles = m_recentFiles ? m_recentFiles() : QStringList();
    return run(parent, request);
}

}  // namespace kiv
