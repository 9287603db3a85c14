// The document commands: loading through the working copy, Save and Save as, New, Open,
// Open recent and dropped files.
#include "editor/CodePage.h"
#include "editor/DocumentNames.h"
#include "editor/Main.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Prompts.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace kiv {
namespace {

std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

const QList<FileFilter>& saveFilters() {
    static const QList<FileFilter> filters = {
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")},
        {QStringLiteral("Pascal Files (*.pas, *.dpr)"), QStringLiteral("*.pas; *.dpr")},
        {QStringLiteral("HTML Files (*.htm, *.html)"), QStringLiteral("*.htm; *.html")},
        {QStringLiteral("Rich Text Files (*.rtf)"), QStringLiteral("*.rtf")},
        {QStringLiteral("Ini Files (*.ini)"), QStringLiteral("*.ini")},
        {QStringLiteral("Program Files (*.c, *.cpp, *.asm)"), QStringLiteral("*.c; *.cpp; *.asm")},
        {QStringLiteral("Bat Files (*.bat)"), QStringLiteral("*.bat")},
        {QStringLiteral("BBS Files (*.diz, *.nfo)"), QStringLiteral("*.diz; *.nfo")},
        {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")},
    };
    return filters;
}

const QList<FileFilter>& openFilters() {
    static const QList<FileFilter> filters = {
        {QStringLiteral("Textové súbory (*.txt)"), QStringLiteral("*.txt; *.doc")},
        {QStringLiteral("HTML Files (*.htm, *.html)"), QStringLiteral("*.htm; *.html")},
        {QStringLiteral("Rich Text Files (*.rtf)"), QStringLiteral("*.rtf")},
        {QStringLiteral("Ini Files (*.ini)"), QStringLiteral("*.ini")},
        {QStringLiteral("Program Files (*.c, *.cpp, *.asm)"), QStringLiteral("*.c; *.cpp; *.asm")},
        {QStringLiteral("Bat Files (*.bat)"), QStringLiteral("*.bat")},
        {QStringLiteral("BBS Files (*.diz, *.nfo)"), QStringLiteral("*.diz; *.nfo")},
        {QStringLiteral("All Files (*.*)"), QStringLiteral("*")},
    };
    return filters;
}

// The first local file a drag carries, or an empty string.
QString firstDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

}  // namespace

void TMainForm::LoadFile(const QString& path, bool remember) {
    const QString workingCopy = WorkingCopyName(path);
    ConvertFile(bytesOf(path), bytesOf(workingCopy), ToEditCode, false);
    SourceFileName = path;
    SetFileName(workingCopy);
    if (remember) AddRecentFile(FileName);
    EditWnd->loadFromFile(bytesOf(FileName));
    EditWnd->setModified(false);
}

void TMainForm::mfSaveClick() {
    if (!EditWnd->isModified()) return;
    if (FileName.isEmpty()) {
        mfSaveAsClick();
        return;
    }
    // The modified flag is cleared only once the source holds the text, so that a
    // failed save is still asked about when the window closes.
    EditWnd->saveToFile(bytesOf(FileName));
    ConvertFile(bytesOf(FileName), bytesOf(SourceFileName), ToServerCode);
    EditWnd->setModified(false);
    deleteFile(bytesOf(FileName));
}

void TMainForm::mfSaveAsClick() {
    const QString path = Prompts::current().saveFileName(this, saveFilters(), QStringLiteral("TXT"));
    if (path.isEmpty()) return;
    // The chosen file becomes the source exactly as if it had been loaded.
    const QString workingCopy = WorkingCopyName(path);
    EditWnd->saveToFile(bytesOf(workingCopy));
    ConvertFile(bytesOf(workingCopy), bytesOf(path), ToServerCode);
    SourceFileName = path;
    SetFileName(workingCopy);
    AddRecentFile(FileName);
    deleteFile(bytesOf(workingCopy));
}

bool TMainForm::SavePrompt() {
    if (!EditWnd->isModified()) return true;
    int answer = Prompts::current().confirm(this, TApplication::instance()->title(), ModifiedText);
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
        mfSaveClick();
        return !EditWnd->isModified();  // Save as cancelled: keep the text
    }
    return true;
}

void TMainForm::mfNewClick() {
    if (!SavePrompt()) return;
    SetFileName(QString());
    EditWnd->clearAll();
    EditWnd->setModified(false);
}

void TMainForm::mfOpenClick() {
    if (!SavePrompt()) return;
    const QString path = Prompts::current().openFileName(this, InitialDir, openFilters());
    if (path.isEmpty()) return;
    LoadFile(path, true);
}

void TMainForm::mfOpenMRUClick(int number) {
    if (!SavePrompt()) return;
    if (number < 1 || number > RecentFiles.size()) throw EListError(number - 1);
    // The list holds working-copy names; reopening converts the source again.
    LoadFile(SourceOfWorkingCopy(RecentFiles.at(number - 1)), false);
}

bool TMainForm::AppMessage(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QString name = firstDroppedFile(drop->mimeData());
    if (name.isEmpty()) return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The prompt and the load run after the drop is over, not inside it.
        QMetaObject::invokeMethod(
            this,
            [this, name] {
                runGuarded([&] {
                    if (SavePrompt()) LoadFile(name, true);
                });
            },
            Qt::QueuedConnection);
    }
    return true;
}

}  // namespace kiv
