#include "editcontrol/EditControl.h"

#include "codepage/Cp1250.h"

#include "editcontrol/EditAccessible.h"
#include "editcontrol/EditControlForTests.h"
#include "editcontrol/ScintillaEdit.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kiv {

namespace {

// The text's accessible face is known before the component is made, so that assistive
// technology never meets the library's own.
ScintillaEdit* makeComponent(QWidget* parent) {
    EditAccessible::installFactory();
    return new ScintillaEdit(parent);
}

}  // namespace

EditControl::EditControl(QWidget* parent) : QWidget(parent), m_edit(makeComponent(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);
    setFocusPolicy(m_edit->focusPolicy());
    m_edit->installEventFilter(this);
    connect(m_edit, &ScintillaEdit::documentReplaced, this, &EditControl::documentReplaced);
    connect(m_edit, &ScintillaEdit::contentChanged, this, &EditControl::contentChanged);
    connect(m_edit, &ScintillaEdit::selectionMoved, this, &EditControl::selectionMoved);
    connect(m_edit, &ScintillaEdit::charactersReplaced, this, &EditControl::charactersReplaced);
    m_watch = std::make_unique<DocumentWatch>([this](const DocumentWatch::Change& change) {
        if (change.kind == DocumentWatch::Kind::Inserted) m_inserted.inserted(change.position, change.length);
        if (change.kind == DocumentWatch::Kind::Deleted) m_inserted.deleted(change.position, change.length);
    });
    m_watch->watch(m_edit->documentHandle());
    EditAccessible::announceChanges(m_edit);
    connect(m_edit, &ScintillaEdit::documentReplaced, this, [this] {
        m_inserted.clear();
        m_watch->watch(m_edit->documentHandle());
    });
}

std::vector<EditControl::Inserted> EditControl::insertedText() const {
    std::vector<Inserted> pieces;
    for (const auto& [start, end] : m_inserted.ranges()) {
        const int32_t from = m_edit->characterAtByte(start);
        const int32_t to = m_edit->characterAtByte(end);
        pieces.push_back({from, cp1250::fromQString(m_edit->unicodeText(from, to))});
    }
    return pieces;
}

void EditControl::forgetInserted() {
    m_inserted.clear();
}

void EditControl::markAllInserted() {
    m_inserted.all(m_edit->length());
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
    const QRect caret = m_edit->characterRect(m_edit->caretPosition());
    const QRect area = m_edit->viewport()->rect();
    const QPoint below(std::clamp(caret.left(), area.left(), area.right()),
                       std::clamp(caret.bottom() + 1, area.top(), area.bottom()));
    return m_edit->viewport()->mapTo(this, below);
}

void EditControl::keyPressEvent(QKeyEvent* event) {
    m_edit->takeKey(event);
}

bool EditControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && isContextMenuKey(event) && contextMenuPolicy() == Qt::CustomContextMenu) {
        emit customContextMenuRequested(caretMenuPoint());
        return true;
    }
    // The window decides on its shortcuts from what the focus widget is asked first:
    // whoever watches this control hears the question too.
    if (watched == m_edit && event->type() == QEvent::ShortcutOverride) {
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

QsciScintilla& scintillaForTests(EditControl& edit) {
    return *edit.m_edit;
}

int32_t EditControl::textLength() const { return m_edit->textLength(); }
std::string EditControl::textBytes() const { return m_edit->textBytes(); }
int32_t EditControl::selStart() const { return m_edit->selStart(); }
int32_t EditControl::selLength() const { return m_edit->selLength(); }
bool EditControl::hasSelection() const { return m_edit->hasSelection(); }
void EditControl::setSelStart(int32_t position) { m_edit->setSelStart(position); }
void EditControl::setSelLength(int32_t length) { m_edit->setSelLength(length); }
std::string EditControl::selTextBytes() const { return m_edit->selTextBytes(); }
LinePlace EditControl::linePlace(int32_t character) const { return m_edit->linePlace(character); }
void EditControl::replaceSel(const std::string& text) { m_edit->replaceSel(text); }
void EditControl::setTextBytes(const std::string& text) { m_edit->setTextBytes(text); }
void EditControl::replaceRange(int32_t start, int32_t length, const std::string& text) {
    m_edit->replaceRange(start, length, text);
}
void EditControl::replaceRanges(const std::vector<CharacterRange>& ranges, const std::string& with) {
    m_edit->replaceRanges(ranges, with);
}
void EditControl::deleteSelection() { m_edit->deleteSelection(); }
void EditControl::selectAll() { m_edit->selectAll(); }
void EditControl::cut() { m_edit->cut(); }
void EditControl::copy() { m_edit->copy(); }
void EditControl::paste() { m_edit->paste(); }
void EditControl::ensureCursorVisible() { m_edit->ensureCursorVisible(); }

void EditControl::undo() { m_edit->undo(); }
void EditControl::redo() { m_edit->redo(); }
bool EditControl::isUndoAvailable() const { return m_edit->isUndoAvailable(); }
bool EditControl::isRedoAvailable() const { return m_edit->isRedoAvailable(); }
void EditControl::clearUndoHistory() { m_edit->clearUndoHistory(); }

TextLoad::TextLoad(EditControl& edit, int64_t utf8Size) : m_edit(*edit.m_edit), m_utf8Size(utf8Size) {}

TextLoad::~TextLoad() {
    if (m_started) m_edit.abandonLoad();
}

void TextLoad::add(const char* text, size_t n) {
    start();
    m_edit.appendLoad(text, n);
}

void TextLoad::restart() {
    if (m_started) m_edit.restartLoad();
}

void TextLoad::commit() {
    start();
    m_started = false;
    m_edit.commitLoad();
}

void TextLoad::start() {
    // The previous text stays shown until the new one comes (not while a question is asked first).
    if (m_started) return;
    m_edit.beginLoad(m_utf8Size);
    m_started = true;
}

void EditControl::writeText(ByteSink& sink) const { m_edit->writeText(sink); }
void EditControl::clearAll() { m_edit->clearAll(); }
LineEnd EditControl::lineEnd() const { return m_edit->lineEnd(); }

bool EditControl::isModified() const { return m_edit->isModified(); }
void EditControl::setModified(bool modified) { m_edit->setModified(modified); }

void EditControl::setWordWrap(bool on) { m_edit->setWordWrap(on); }
bool EditControl::wordWrap() const { return m_edit->wordWrap(); }
void EditControl::setScrollBars(bool horizontal, bool vertical) { m_edit->setScrollBars(horizontal, vertical); }
bool EditControl::horizontalScrollBarOn() const { return m_edit->horizontalScrollBarOn(); }
void EditControl::setFrameShape(QFrame::Shape shape) { m_edit->setFrameShape(shape); }

void EditControl::setTabStops(const std::vector<int>& points) { m_edit->setTabStops(points); }
const std::vector<int>& EditControl::tabStops() const { return m_edit->tabStops(); }
int EditControl::tabStopPixels(int index) const { return m_edit->tabStopPixels(index); }

void EditControl::setEditFont(const EditFont& font) { m_edit->setEditFont(font); }
const EditFont& EditControl::editFont() const { return m_edit->editFont(); }
void EditControl::applyEditFont() { m_edit->applyEditFont(); }

void EditControl::releaseKeys(const std::vector<int>& keys) { m_edit->releaseKeys(keys); }

void EditControl::setAccessibleTitle(const QString& title) {
    // On the component only: the focus is there, and a frame of the same name around
    // it would be read twice.
    m_edit->setAccessibleName(title);
}

QWidget* EditControl::viewport() const { return m_edit->viewport(); }
QRect EditControl::selectionRect() const { return m_edit->selectionRect(); }
QRect EditControl::characterRect(int32_t character) const { return m_edit->characterRect(character); }
int32_t EditControl::characterAt(const QPoint& viewportPoint) const { return m_edit->characterAt(viewportPoint); }

int32_t EditControl::caretPosition() const { return m_edit->caretPosition(); }
int32_t EditControl::anchorPosition() const { return m_edit->anchorPosition(); }
void EditControl::setAnchorAndCaret(int32_t anchor, int32_t caret) { m_edit->setAnchorAndCaret(anchor, caret); }
CharacterRange EditControl::lineRange(int32_t character) const { return m_edit->lineRange(character); }

}  // namespace kiv
