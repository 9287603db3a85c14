/*
 * Holds text entering the edit control to the characters its code page has, whether it comes by
 * paste, MIME data, key press or input method. Each of these paths passes its text through
 * keepInCodePage() and goes on with the result. Replacements are reported by the
 * charactersReplaced signal for paste and MIME data, and by a beep for keys and input methods.
 */
#include "editcontrol/ScintillaEdit.h"

#include "codepage/Cp1250.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace kiv {
namespace {

bool isCodePageCharacter(QChar c) {
    return kiv::cp1250::holds(c);
}

}  // namespace

void ScintillaEdit::insertUtf8AtSelection(const std::string& utf8) {
    // SCI_REPLACESEL stops at a NUL byte; the target calls take a length.
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), utf8.data());
    // Replacing the target does not place the caret; the target's end now lies just behind the new
    // text, so the caret goes there.
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETTARGETEND)));
}

QString ScintillaEdit::keepInCodePage(const QString& text, qsizetype* replaced) const {
    *replaced = 0;
    return cp1250::keepIn(text, replaced);
}

void ScintillaEdit::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Leaves the selection as it is when the clipboard has no text to replace it with.
    if (!data || !data->hasText()) return;
    qsizetype replaced = 0;
    QString text = keepInCodePage(data->text(), &replaced);
    insertUtf8AtSelection(text.toStdString());
    if (replaced) emit charactersReplaced(replaced);
}

QByteArray ScintillaEdit::fromMimeData(const QMimeData* source, bool& rectangular) const {
    QByteArray utf8 = QsciScintilla::fromMimeData(source, rectangular);
    qsizetype replaced = 0;
    QString text = keepInCodePage(QString::fromUtf8(utf8), &replaced);
    if (replaced) {
        auto* self = const_cast<ScintillaEdit*>(this);
        // Queued, so that receivers run from the event loop and not in the middle of the insertion
        // that asked for this text; if the control is destroyed first, the call is dropped.
        QMetaObject::invokeMethod(self, [self, replaced] { emit self->charactersReplaced(replaced); },
                                  Qt::QueuedConnection);
    }
    return text.toUtf8();
}

void ScintillaEdit::keyPressEvent(QKeyEvent* event) {
    // An Alt chord that reaches the text is no menu's access key (those are shortcuts and
    // never get here): it keeps its command (Alt+Backspace undoes) but types nothing.
    // AltGr, which Slovak and Czech keyboards need for @ [ ] { } \, carries no Alt.
    if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty()) {
        // The copy differs only in its empty text: the base class still sees key and modifiers and
        // can run a bound command.
        QKeyEvent command(event->type(), event->key(), event->modifiers(), QString(), event->isAutoRepeat(),
                          static_cast<ushort>(event->count()));
        QsciScintilla::keyPressEvent(&command);
        // Qt looks at the original event to decide whether the key goes on to the parent, so the
        // copy's answer is carried back.
        event->setAccepted(command.isAccepted());
        return;
    }
    const QString text = event->text();
    // Control characters below 0x20, such as a tab, do not count as foreign, so their events go on
    // unchanged.
    bool foreign = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && !isCodePageCharacter(c); });
    if (!foreign) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    qsizetype replaced = 0;
    QKeyEvent kept(event->type(), event->key(), event->modifiers(), keepInCodePage(text, &replaced),
                   event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QApplication::beep();
    QsciScintilla::keyPressEvent(&kept);
    event->setAccepted(kept.isAccepted());
}

void ScintillaEdit::contextMenuEvent(QContextMenuEvent* event) {
    // An ignored context menu event passes on to the parent widget.
    event->ignore();
}

void ScintillaEdit::inputMethodEvent(QInputMethodEvent* event) {
    qsizetype replaced = 0;
    QString commit = keepInCodePage(event->commitString(), &replaced);
    if (replaced == 0) {
        QsciScintilla::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    // Preedit text, attributes and the replacement range are carried over, so that only the
    // committed text differs from what the input method sent.
    kept.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QApplication::beep();
    QsciScintilla::inputMethodEvent(&kept);
}

}  // namespace kiv
