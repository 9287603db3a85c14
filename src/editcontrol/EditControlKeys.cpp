#include "editcontrol/EditControl.h"

#include "editcontrol/ScintillaEdit.h"

#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <memory>

namespace kiv {

void EditControl::releaseUncommonKeys() {
    // These change the text (or the view's zoom) with no menu entry or help topic a user
    // would look for. Moving, selecting, typing, undo and redo, Select all, Insert and the
    // clipboard keys stay.
    static const QsciCommand::Command released[] = {
        QsciCommand::DeleteWordLeft,     QsciCommand::DeleteWordRight,       QsciCommand::DeleteWordRightEnd,
        QsciCommand::DeleteLineLeft,     QsciCommand::DeleteLineRight,       QsciCommand::LineDelete,
        QsciCommand::LineCut,            QsciCommand::LineCopy,              QsciCommand::LineTranspose,
        QsciCommand::LineDuplicate,      QsciCommand::MoveSelectedLinesUp,   QsciCommand::MoveSelectedLinesDown,
        QsciCommand::SelectionDuplicate, QsciCommand::SelectionLowerCase,    QsciCommand::SelectionUpperCase,
        QsciCommand::Formfeed,           QsciCommand::ReverseLines,          QsciCommand::ZoomIn,
        QsciCommand::ZoomOut,
    };
    for (QsciCommand::Command command : released) {
        if (QsciCommand* bound = m_sci->standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
}

void EditControl::releaseKeys(const std::vector<int>& keys) {
    for (QsciCommand* command : m_sci->standardCommands()->commands()) {
        for (int key : keys) {
            if (command->key() == key) command->setKey(0);
            if (command->alternateKey() == key) command->setAlternateKey(0);
        }
    }
}

bool EditControl::isContextMenuKey(QEvent* event) {
    // Shift+F10 is the context menu key where a keyboard has no Menu key; the Menu key
    // itself arrives as a context menu event placed at the mouse pointer.
    if (event->type() == QEvent::ContextMenu)
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
}

QPoint EditControl::caretMenuPoint() const {
    // Below the caret, or inside the text's corner while the caret is out of view.
    const QRect caret = characterRect(caretPosition());
    const QRect area = viewport()->rect();
    const QPoint below(std::clamp(caret.left(), area.left(), area.right()),
                       std::clamp(caret.bottom() + 1, area.top(), area.bottom()));
    return viewport()->mapTo(this, below);
}

void EditControl::keyPressEvent(QKeyEvent* event) {
    m_sci->takeKey(event);
}

bool EditControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_sci && isContextMenuKey(event) && contextMenuPolicy() == Qt::CustomContextMenu) {
        emit customContextMenuRequested(caretMenuPoint());
        return true;
    }
    // The window decides on its shortcuts from what the focus widget is asked first:
    // whoever watches this control hears the question too.
    if (watched == m_sci && event->type() == QEvent::ShortcutOverride) {
        std::unique_ptr<QEvent> copy(event->clone());
        copy->ignore();
        QCoreApplication::sendEvent(this, copy.get());
        if (copy->isAccepted()) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kiv
