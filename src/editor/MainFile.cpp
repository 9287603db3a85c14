// The document commands: loading through the working copy, Save and Save as, New, Open,
// Open recent and dropped files. The file work itself is WorkingCopy's; these commands
// ask the user what it cannot decide and show the result.
#include "codepage/CodePage.h"
#include "codepage/Cp1250.h"
#include "document/DocumentNames.h"
#include "editor/Main.h"
#include "editor/OperationProgress.h"
#include "codepage/ReadBack.h"
#include "document/WorkingCopy.h"
#include "platform/Application.h"
#include "base/Errors.h"
#include "files/FileNames.h"
#include "base/Memory.h"
#include "platform/Prompts.h"
#include "platform/ReaderNotice.h"
#include "base/ReadableName.h"

#include <QDateTime>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

// Keeps a flag set while a file command runs, so that the pause save waits for it.
class Busy {
public:
    explicit Busy(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Busy() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

QString shown(const std::string& path) {
    return ReadablePath(PathFromBytes(QByteArray::fromStdString(path)));
}

// Windows-1250 text of a file for a question: control characters made visible.
QString ReadableText(const std::string& windows1250) {
    QString out;
    for (unsigned char byte : windows1250) {
        const char32_t code = cp1250::toUnicode(byte);
        const std::string visible = VisibleCharacter(code);
        out += visible.empty() ? QString(QChar(static_cast<char16_t>(code))) : QString::fromStdString(visible);
    }
    return out;
}

// Lines of Windows-1250 text for a question, each on a line of its own.
QString readableLines(const std::string& windows1250) {
    QStringList lines;
    size_t start = 0;
    while (start <= windows1250.size()) {
        size_t end = windows1250.find('\n', start);
        if (end == std::string::npos) end = windows1250.size();
        std::string line = windows1250.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines << ReadableText(line);
        start = end + 1;
    }
    return lines.join('\n');
}

QString doubtText(Leftover::Doubt doubt, const std::string& source) {
    switch (doubt) {
    case Leftover::Doubt::NoMark:
        return QStringLiteral("Nothing records that this editor wrote it for %1.").arg(shown(source));
    case Leftover::Doubt::OthersMayWrite:
        return QStringLiteral("People other than you may write into it.");
    case Leftover::Doubt::ChangedSince:
        return QStringLiteral("It does not hold what this editor last wrote into it: it was changed since.");
    case Leftover::Doubt::SourceChanged:
        return QStringLiteral("%1 changed since this text was kept: recovering it would save it over the newer file.")
            .arg(shown(source));
    case Leftover::Doubt::None:
        break;
    }
    return {};
}

QString leftoverText(const Leftover& leftover, const std::string& source) {
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(leftover.modifiedNs / 1000000);
    QString text = QStringLiteral("%1 holds text that was not saved into %2 (written %3).")
                       .arg(shown(leftover.copyPath), shown(source), written.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (!leftover.leftBy.empty())
        text += QStringLiteral("\n\nIt was left by %1, whose editor has ended or has not been heard of since.")
                    .arg(ReadableText(leftover.leftBy));
    if (leftover.doubt == Leftover::Doubt::None) return text;
    // The copy may not be this file's unsaved work: say why, and show what it holds.
    return text + QStringLiteral("\n\n") + doubtText(leftover.doubt, source) +
           QStringLiteral("\n\nIt belongs to %1 and holds %2 bytes; its first lines read:\n%3")
               .arg(ReadableText(leftover.owner))
               .arg(leftover.size)
               .arg(readableLines(leftover.firstLine));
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
        {QStringLiteral("All Files (*.*)"), QStringLiteral("*")},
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

// The first local file a drag carries, or an empty string. The name is taken as the
// bytes the URL encodes, so that a name that is not UTF-8 survives.
QString firstDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
    return PathFromBytes(QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1()));
}

}  // namespace

void TMainForm::otherNames(const std::string& source) {
    Prompts::current().warning(this, TApplication::instance()->title(),
                                   QStringLiteral("%1 has another name elsewhere; saving changes it there too.")
                                       .arg(shown(source)));
}

LeftoverChoice TMainForm::lockedCopy(const Leftover& leftover, const std::string& source) {
    const QString text =
        QStringLiteral("%1 is locked by %2, so %3 cannot be opened with it.\n\nOpen a new working copy? The locked "
                       "one is renamed to %4 and kept as it is.")
            .arg(shown(leftover.copyPath), ReadableText(leftover.lockedBy), shown(source), shown(leftover.setAsideAs));
    const QStringList buttons{QStringLiteral("Open a &new working copy"), QStringLiteral("Cancel")};
    const int answer = Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, 1, 1);
    return answer == 0 ? LeftoverChoice::NewCopy : LeftoverChoice::Cancel;
}

LeftoverChoice TMainForm::recover(const Leftover& leftover, const std::string& source) {
    if (!leftover.lockedBy.empty()) return lockedCopy(leftover, source);
    const QString text = leftoverText(leftover, source) + QStringLiteral("\n\nRecover that text, discard it, or cancel?");
    const QStringList buttons{QStringLiteral("&Recover"), QStringLiteral("&Discard"), QStringLiteral("Cancel")};
    // A copy that nothing marks as made for this file may be anybody's: Recover is not the default.
    const int preferred = leftover.doubt == Leftover::Doubt::None ? 0 : 2;
    const int answer = Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, preferred, 2);
    return answer == 0 ? LeftoverChoice::Recover : answer == 1 ? LeftoverChoice::Discard : LeftoverChoice::Cancel;
}

LeftoverChoice TMainForm::overwriteLeftover(const Leftover& leftover, const std::string& source) {
    if (!leftover.lockedBy.empty()) return lockedCopy(leftover, source);
    const QString text = leftoverText(leftover, source) + QStringLiteral("\n\nOverwrite it with this text?");
    const QStringList buttons{QStringLiteral("&Overwrite"), QStringLiteral("Cancel")};
    const int answer = Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, 1, 1);
    return answer == 0 ? LeftoverChoice::Discard : LeftoverChoice::Cancel;
}

bool TMainForm::replaceSource(const SourceState& state, const std::string& source) {
    const QString name = shown(source);
    QString text;
    QString go = QStringLiteral("&Overwrite");
    switch (state.change) {
    case SourceState::Same:
        return true;
    case SourceState::Written:
        text = QStringLiteral("%1 changed on disk since it was opened: overwrite it?").arg(name);
        break;
    case SourceState::ReplacedByFile:
        text = QStringLiteral("%1 was replaced by another file since it was opened: overwrite it?").arg(name);
        break;
    case SourceState::ReplacedByLink:
        text = QStringLiteral("%1 was replaced by a symbolic link to %2 since it was opened: overwrite it?\n\n"
                              "Overwrite puts the text at %1 in place of the link; the file it points to is not "
                              "touched.")
                   .arg(name, shown(state.linkTarget));
        break;
    case SourceState::Deleted:
        text = QStringLiteral("%1 was deleted since it was opened: save it again?").arg(name);
        go = QStringLiteral("&Save");
        break;
    case SourceState::GainedNames:
        text = QStringLiteral("%1 has another name elsewhere now; saving changes it there too. Save it?").arg(name);
        go = QStringLiteral("&Save");
        break;
    }
    const QStringList buttons{go, QStringLiteral("Cancel")};
    return Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, 1, 1) == 0;
}

void TMainForm::folderMoved(const std::string& opened, const std::string& now) {
    Prompts::current().notice(this, TApplication::instance()->title(),
                              QStringLiteral("The folder %1 was renamed or replaced since the file was opened; the text "
                                             "was saved into the folder as it was opened, now at %2.")
                                  .arg(shown(opened), shown(now)));
}

bool TMainForm::replaceTarget(const TargetFound& found, const std::string& target) {
    QString text = QStringLiteral("%1 already exists. Replace it?").arg(shown(target));
    if (!found.linkTarget.empty())
        text = QStringLiteral("%1 is a symbolic link to %2. Replace the file it points to?")
                   .arg(shown(target), shown(found.linkTarget));
    const QStringList buttons{QStringLiteral("&Replace"), QStringLiteral("Cancel")};
    return Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, 1, 1) == 0;
}

namespace {

// The text in the control takes up to three bytes a character, with its line index and
// undo room besides: a file that cannot fit is refused before anything is read.
constexpr int64_t kMemoryPerFileByte = 3;

void checkMemoryFor(const std::string& source) {
    const FileIdentity file = IdentityOf(source);
    if (!file.exists) return;
    const int64_t needed = file.size * kMemoryPerFileByte;
    const int64_t available = AvailableMemory();
    if (needed <= available) return;
    constexpr int64_t kMiB = 1 << 20;
    throw Exception(ReadableName(source) + " is too big to open here.",
                    "It needs about " + std::to_string(needed / kMiB) + " MB of memory; " +
                        std::to_string(available / kMiB) + " MB are free. Nothing was changed.");
}

}  // namespace

void TMainForm::LoadFile(const QString& path, bool remember) {
    Busy busy(m_fileBusy);
    const std::string source = PathBytes(path);
    checkMemoryFor(source);
    // This window's own lock must not stand in the way of reopening its file.
    m_document.forgetIf(source);
    ReadBackScan scan(ReadBackScan::Side::Source);
    const int64_t size = IdentityOf(source).size;
    OperationProgress progress(this, QStringLiteral("Opening %1…").arg(FileNamePart(ReadablePath(path))), size,
                               ProgressFromBytes, ProgressShowAfterMs);
    // The control takes the text as the working copy is made, in the same pass.
    TextLoad text(*EditWnd, EstimatedEditUtf8Size(source));
    int64_t loaded = 0;
    try {
        const bool opened = m_document.open(
            source, [&](const char* data, size_t n) { scan.add(data, n); },
            [&](const char* data, size_t n) {
                text.add(data, n);
                loaded += static_cast<int64_t>(n);
                progress.advance(0, loaded, std::max(size, loaded));
            },
            [&] {
                scan.reset();  // after Discard the source is read again from its start
                text.restart();  // and after any answer the copy's text
                loaded = 0;
            });
        if (!opened) return;
        text.commit();
    } catch (const OperationCancelled&) {
        return;  // the copy's new file was removed with it; the previous text stays
    } catch (const std::bad_alloc&) {
        throw Exception("Not enough memory to open " + ReadableName(source) + ".",
                        "The text shown before is kept; nothing was changed.");
    }
    SourceFileName = path;
    SetFileName(WorkingCopyName(path));
    if (remember) AddRecentFile(FileName);
    m_acceptedReadBack.reset();
    const bool recovered = m_document.start() == WorkingCopy::Start::Recovered;
    EditWnd->setModified(recovered);
    if (recovered) {
        EditWnd->markAllInserted();  // what the earlier session typed is not told apart
        return;
    }
    // At start-up the notice waits for the window, so that it stands over the text it speaks of.
    if (m_creating) QTimer::singleShot(0, this, [this, scan] { runGuarded([&] { reportOpenReadBack(scan); }); });
    else reportOpenReadBack(scan);
}

bool TMainForm::saveWithProgress(
    const std::string& source,
    const std::function<bool(const WriteText&, const std::function<bool()>&, const SaveProgress&)>& save) {
    // Only what came in since the load or the last save can read differently in the file than
    // it did: the file's own characters go back as the bytes they were.
    ReadBackScan scan(ReadBackScan::Side::Copy);
    for (const EditControl::Inserted& piece : EditWnd->insertedText())
        scan.addAt(piece.position, piece.text.data(), piece.text.size());
    OperationProgress progress(this, QStringLiteral("Saving %1…").arg(FileNamePart(shown(source))),
                               EditWnd->textLength(), ProgressFromBytes, ProgressShowAfterMs, 2);
    try {
        const bool saved = save([&](ByteSink& sink) { EditWnd->writeText(sink); },
            [&] { return confirmSaveReadBack(scan); },
            [&](SavePass pass, int64_t done, bool stoppable) {
                progress.setCancellable(stoppable);
                progress.advance(pass == SavePass::Copy ? 0 : 1, done);
            });
        if (saved) {
            m_saveFailureTold = false;
            TellReader(QStringLiteral("Saved"));
        }
        return saved;
    } catch (const OperationCancelled&) {
        return false;  // the source as it was, the text and its modified flag kept: nothing to say
    } catch (...) {
        m_saveFailureTold = true;  // the default error display tells it
        throw;
    }
}

void TMainForm::mfSaveClick() {
    if (m_fileBusy) return;  // a load, save or search runs already (see Main.h)
    if (!EditWnd->isModified()) return;
    if (FileName.isEmpty()) {
        mfSaveAsClick();
        return;
    }
    Busy busy(m_fileBusy);
    const std::string source = PathBytes(SourceFileName);
    // The modified flag is cleared only once the source holds the text, so that a
    // failed save is still asked about when the window closes.
    saveWithProgress(source, [&](const WriteText& text, const std::function<bool()>& proceed,
                                 const SaveProgress& progress) {
        return m_document.save(
            source, text,
            [this] {
                EditWnd->setModified(false);
                EditWnd->forgetInserted();
            },
            proceed, progress);
    });
}

void TMainForm::mfSaveAsClick() {
    if (m_fileBusy) return;
    const QString path = Prompts::current().saveFileName(this, saveFilters(), QStringLiteral("txt"));
    if (path.isEmpty()) return;
    Busy busy(m_fileBusy);
    const std::string target = PathBytes(path);
    // The chosen file becomes the source exactly as if it had been loaded.
    saveWithProgress(target, [&](const WriteText& text, const std::function<bool()>& proceed,
                                 const SaveProgress& progress) {
        return m_document.saveAs(
            target, text,
            [&] {
                SourceFileName = path;
                SetFileName(WorkingCopyName(path));
                AddRecentFile(FileName);
                EditWnd->forgetInserted();
            },
            proceed, progress);
    });
}

bool TMainForm::SavePrompt() {
    if (m_fileBusy) return false;  // no New, Open or drop inside a load, save or search
    if (!EditWnd->isModified()) return true;
    int answer = Prompts::current().confirm(this, TApplication::instance()->title(), ModifiedText);
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
        mfSaveClick();
        return !EditWnd->isModified();  // Save as cancelled: keep the text
    }
    m_document.discard();
    return true;
}

void TMainForm::mfNewClick() {
    if (!SavePrompt()) return;
    m_document.forget();
    m_acceptedReadBack.reset();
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
