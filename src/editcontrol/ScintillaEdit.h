#pragma once
// The editing component inside EditControl (see there): QScintilla's editor with the
// virtuals that text coming in passes through, so that typed, pasted and dropped text
// stays inside Windows-1250. Everything else the control does through the component's
// public calls. Only src/editcontrol sees it.
#include <Qsci/qsciscintilla.h>

#include <string>

namespace kiv {

class ScintillaEdit : public QsciScintilla {
    Q_OBJECT
public:
    using QsciScintilla::QsciScintilla;

    void paste() override;  // exact clipboard text, kept inside Windows-1250
    // utf8 in place of the selection, NUL bytes and all; the caret after it, nothing
    // selected, one undo step.
    void insertUtf8AtSelection(const std::string& utf8);
    // A key sent to the control that holds this one, handled as if typed here.
    void takeKey(QKeyEvent* event) { keyPressEvent(event); }

signals:
    // Characters that have no Windows-1250 form were typed, pasted or dropped and
    // were replaced by '?'.
    void charactersReplaced(qsizetype count);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Left to the control that holds this one, whose context menu policy applies.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    QString keepInCodePage(const QString& text, qsizetype* replaced) const;
};

}  // namespace kiv
