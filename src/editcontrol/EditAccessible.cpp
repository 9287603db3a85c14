/*
 * Presents the editing component of an EditControl to Qt's accessibility layer as a text that can
 * be read, selected and edited by character offsets. A factory makes the accessible object when Qt
 * asks for one, and each query or edit is then passed on to the control, with offsets from outside
 * clamped to the text where a method needs it. In the other direction an Announcer watches the
 * document and the control's signals and turns edits, caret moves and selections into events. It
 * keeps the last caret and anchor it told, and the text about to be deleted, between
 * notifications.
 */
#include "editcontrol/EditAccessible.h"

#include "codepage/Cp1250.h"
#include "DocumentWatch.h"
#include "editcontrol/EditControl.h"
#include "editcontrol/ScintillaEdit.h"

#include <QAccessible>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kiv {
namespace {

// Qt asks with the object's own class name first and then with those of its base classes, so the
// editing component is met under kiv::ScintillaEdit before the names of the library's classes. A
// nullptr leaves the question to the other factories or to the next base class.
QAccessibleInterface* editAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("kiv::ScintillaEdit")) {
        // The control's positions and text are asked of the control that holds the component.
        auto* control = qobject_cast<EditControl*>(widget->parentWidget());
        // A component whose parent is no EditControl gets nullptr here, and becomes a plain
        // accessible widget when Qt asks again under the library's class name.
        return control ? new EditAccessible(widget, control) : nullptr;
    }
    if (className == QLatin1String("QsciScintilla") || className == QLatin1String("QsciScintillaBase"))
        return new QAccessibleWidget(widget, QAccessible::EditableText);
    return nullptr;
}

// Text from assistive technology goes into the document as Windows-1250; a character
// without a form there becomes '?', as typed text does.
std::string toCodePage(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character to the reader, so both halves are consumed for a
        // single '?': "a" followed by an emoji gives the two bytes "a?", not three.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += '?';
            ++i;
            continue;
        }
        const auto byte = cp1250::fromUnicode(c.unicode());
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

}  // namespace

// The events are the component's, the widget whose accessible object tells the text; the
// offsets and the text are the control's.
class EditAccessible::Announcer : public QObject {
public:
    // The component is the QObject parent, so it deletes the announcer, and the connections made
    // with this as context end with it.
    Announcer(EditControl* edit, AccessibilityListener listener)
        : QObject(edit->m_sci),
          m_component(edit->m_sci),
          m_edit(edit),
          m_listener(std::move(listener)),
          m_watch([this](const DocumentWatch::Change& c) { onChange(c); }) {
        m_watch.watch(edit->documentHandle());
        // The watch is bound to one document handle, so it must move to the new document, or edits
        // made there would go unheard.
        connect(edit, &EditControl::documentReplaced, this, [this] {
            m_watch.watch(m_edit->documentHandle());
            announceCaret();
        });
        connect(edit, &EditControl::selectionMoved, this, [this] { announceCaret(); });
        // Typing moves the caret without a selection update of its own.
        connect(edit, &EditControl::contentChanged, this, [this] { announceCaret(); });
    }

private:
    void onChange(const DocumentWatch::Change& change) {
        if (!m_listener.listening()) return;
        switch (change.kind) {
        case DocumentWatch::Kind::Inserted: {
            // The change counts bytes of the UTF-8 document while events count characters: after
            // "éabc" the byte position is 5 and the character offset 4.
            const int at = m_edit->characterPosition(change.position);
            const QString inserted =
                change.utf8 ? QString::fromUtf8(change.utf8, change.length)
                            : m_edit->unicodeText(at, m_edit->characterPosition(change.position + change.length));
            QAccessibleTextInsertEvent event(m_component, at, inserted);
            m_listener.hear(&event);
            break;
        }
        // A deletion comes as two notifications: this one stores the offset and text in
        // m_removedAt and m_removed, and the Deleted one sends them, when the document can no
        // longer supply the text.
        case DocumentWatch::Kind::AboutToDelete:
            // The offsets and the text are read while they still exist.
            m_removedAt = m_edit->characterPosition(change.position);
            m_removed = m_edit->unicodeText(m_removedAt, m_edit->characterPosition(change.position + change.length));
            break;
        case DocumentWatch::Kind::Deleted: {
            QAccessibleTextRemoveEvent event(m_component, m_removedAt, m_removed);
            m_listener.hear(&event);
            m_removed.clear();
            break;
        }
        }
    }

    // One edit may lead here twice, through contentChanged and then selectionMoved. Comparing with
    // the last announced pair keeps the second call silent.
    void announceCaret() {
        if (!m_listener.listening()) return;
        const int caret = m_edit->caretPosition();
        // Without a selection the anchor is taken to be the caret, so anchor != caret means a
        // selection in the comparisons below.
        const int anchor = m_edit->hasSelection() ? m_edit->anchorPosition() : caret;
        if (anchor != m_anchor || caret != m_caret) {
            const bool hadSelection = m_anchor != m_caret;
            // The old state counts too, so that the end of a selection is told: going from anchor
            // 3, caret 7 to a bare caret at 7 sends an empty selection 7 to 7 and no cursor event.
            // A bare caret moving from 4 to 5 sends only the cursor event.
            if (hadSelection || anchor != caret) {
                QAccessibleTextSelectionEvent event(m_component, std::min(anchor, caret), std::max(anchor, caret));
                event.setCursorPosition(caret);
                m_listener.hear(&event);
            }
        }
        if (caret != m_caret) {
            QAccessibleTextCursorEvent event(m_component, caret);
            m_listener.hear(&event);
        }
        m_caret = caret;
        m_anchor = anchor;
    }

    QObject* m_component;
    EditControl* m_edit;
    AccessibilityListener m_listener;
    DocumentWatch m_watch;
    // No caret stands at -1, so the first announcement made to a listener always tells the caret.
    int m_caret = -1;
    int m_anchor = -1;
    int m_removedAt = 0;
    QString m_removed;
};

EditAccessible::EditAccessible(QWidget* component, EditControl* control)
    : QAccessibleWidget(component, QAccessible::EditableText), m_control(control) {}

// EditControl calls this for each component it makes; the flag lets only the first call register
// the factory.
void EditAccessible::installFactory() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(editAccessible);
    installed = true;
}

// Call once for each control: a second announcer would tell every change twice. The pointer is not
// kept, since the component owns the object.
void EditAccessible::announceChanges(EditControl* edit, AccessibilityListener listener) {
    new Announcer(edit, std::move(listener));
}

bool EditAccessible::isReadOnly() const {
    // The cast relies on the factory, which makes this object only for a kiv::ScintillaEdit.
    return static_cast<QsciScintilla*>(widget())->isReadOnly();
}

// Each interface is a separate base class at its own address within the object, so the cast must
// come before the conversion to void*; a bare this would hand out the wrong base.
void* EditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !isReadOnly();
    s.readOnly = isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

void EditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // The one selection has index 0; another index, or no selection, reports the empty range 0 to
    // 0.
    if (selectionIndex != 0 || !m_control->hasSelection()) return;
    *startOffset = m_control->selStart();
    *endOffset = *startOffset + m_control->selLength();
}

int EditAccessible::selectionCount() const {
    return m_control->hasSelection() ? 1 : 0;
}

// The control is treated as having one selection, so adding one replaces what was selected.
void EditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void EditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    const int caret = cursorPosition();
    // The anchor is brought to the caret, so the selection ends without the caret moving.
    m_control->setAnchorAndCaret(caret, caret);
}

void EditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    const int count = characterCount();
    // The anchor goes to startOffset and the caret to endOffset, each clamped by itself and not
    // sorted: in a text of 10 characters, 8 and 25 give anchor 8 and caret 10, and 7 and 2 select
    // backwards.
    m_control->setAnchorAndCaret(std::clamp(startOffset, 0, count), std::clamp(endOffset, 0, count));
}

int EditAccessible::cursorPosition() const {
    return m_control->caretPosition();
}

void EditAccessible::setCursorPosition(int position) {
    const int at = std::clamp(position, 0, characterCount());
    m_control->setAnchorAndCaret(at, at);
}

QString EditAccessible::text(int startOffset, int endOffset) const {
    if (endOffset < 0) endOffset = characterCount();  // -1 asks for the rest of the text
    return m_control->unicodeText(std::max(startOffset, 0), endOffset);
}

int EditAccessible::characterCount() const {
    return m_control->textLength();
}

EditAccessible::Span EditAccessible::segmentInLine(int offset, QAccessible::TextBoundaryType boundaryType) const {
    // A word (or sentence) runs from its start to the start of the next one, the blanks
    // after it included: the boundaries a screen reader expects of a text. The last one of
    // a line ends with the line.
    const CharacterRange line = m_control->lineRange(offset);
    // Only this line's text is fetched, so the cost follows the line's length, not the document's.
    // The finder counts from the line's start, and line.start is added back at the end.
    const QString text = m_control->unicodeText(line.start, line.end);
    const auto type = boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(type, text);
    auto startsItem = [&finder] { return finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem); };
    qsizetype start = std::clamp(offset - line.start, 0, static_cast<int>(text.size()));
    finder.setPosition(start);
    // Example: a line "foo bar" starts at 100. Offset 105 is 5 in the line, steps back to 4 and
    // runs to the line's end, giving 104 to 107. Offset 101 steps back to 0, passes the boundary
    // at 3, which only ends a word, and stops at 4, giving 100 to 104.
    if (!finder.isAtBoundary() || !startsItem()) {
        do start = finder.toPreviousBoundary();
        while (start > 0 && !startsItem());
        // The finder answers -1 when nothing lies before, as in an empty line or at blanks that
        // begin the line; the segment then starts with the line.
        start = std::max<qsizetype>(start, 0);
        finder.setPosition(start);
    }
    qsizetype end = start;
    do end = finder.toNextBoundary();
    while (end >= 0 && end < text.size() && !startsItem());
    if (end < 0) end = text.size();
    return Span{line.start + static_cast<int>(start), line.start + static_cast<int>(end)};
}

EditAccessible::Span EditAccessible::spanAt(int offset, QAccessible::TextBoundaryType boundaryType) const {
    const int count = characterCount();
    // An offset equal to count is allowed, as the caret may stand after the last character; a
    // character asked for there is the empty span at count.
    offset = std::clamp(offset, 0, count);
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        return Span{offset, std::min(offset + 1, count)};
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        return segmentInLine(offset, boundaryType);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        const CharacterRange line = m_control->lineRange(offset);
        return Span{line.start, line.end};
    }
    case QAccessible::NoBoundary:
        break;
    }
    return Span{0, count};
}

QString EditAccessible::textOf(Span span, int* startOffset, int* endOffset) const {
    *startOffset = span.start;
    *endOffset = span.end;
    return m_control->unicodeText(span.start, span.end);
}

QString EditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const {
    return textOf(spanAt(offset, boundaryType), startOffset, endOffset);
}

QString EditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
    const Span here = spanAt(offset, boundaryType);
    if (boundaryType == QAccessible::NoBoundary || here.start <= 0) return textOf(Span{0, 0}, startOffset, endOffset);
    // The character just before this segment belongs to the previous one: in the line "foo bar" at
    // 100, offset 105 lies in 104 to 107, so 103 is looked up and gives 100 to 104.
    return textOf(spanAt(here.start - 1, boundaryType), startOffset, endOffset);
}

QString EditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
    const Span here = spanAt(offset, boundaryType);
    const int count = characterCount();
    // When nothing follows, the answer is an empty span at the end of the text, as the counterpart
    // above answers 0 to 0 at its start.
    if (boundaryType == QAccessible::NoBoundary || here.end >= count)
        return textOf(Span{count, count}, startOffset, endOffset);
    return textOf(spanAt(here.end, boundaryType), startOffset, endOffset);
}

QRect EditAccessible::characterRect(int offset) const {
    QRect r = m_control->characterRect(std::clamp(offset, 0, characterCount()));
    // The control answers in viewport coordinates and assistive technology expects screen ones;
    // only the corner is moved, the size stays.
    r.moveTopLeft(m_control->viewport()->mapToGlobal(r.topLeft()));
    return r;
}

int EditAccessible::offsetAtPoint(const QPoint& point) const {
    return m_control->characterAt(m_control->viewport()->mapFromGlobal(point));
}

void EditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    setSelection(0, startIndex, endIndex);
}

QString EditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font for the whole text: the run of equal attributes is the text itself.
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return QString();
}

void EditAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void EditAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Deleting and inserting come through here as well, so the read-only check and the clamping hold
// for all three.
void EditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (isReadOnly()) return;
    const int count = characterCount();
    const int start = std::clamp(startOffset, 0, count);
    // The lower bound is start, so the length is never negative: with 10 characters, 8 and 3
    // become an insertion at 8, and 4 and 25 replace the six characters from 4.
    const int end = std::clamp(endOffset, start, count);
    m_control->replaceRange(start, end - start, toCodePage(text));
}

}  // namespace kiv
