/*
 * Supplies the accessibility object for QLineEdit through a factory handed to Qt. One object
 * serves three interfaces: the widget's, the text's and the editable text's. Reading goes through
 * shown(), which is empty for a field that hides its text, while edits work on the field's real
 * text and first ask editable(). Questions about characters, words or lines are answered by the
 * segment functions, whose spans spanText turns into text and offsets.
 */
#include "platform/LineEditAccessible.h"

#include "platform/TextSegments.h"

#include <QAccessibleWidget>
#include <QLineEdit>

#include <algorithm>

namespace kiv {
namespace {

class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The result is a bare pointer, so each cast must pick the right base first: with several
    // bases their addresses differ, and the caller casts straight back to the interface it asked
    // for.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        QString s = QAccessibleWidget::text(t);
        // The placeholder stands in when the widget has no description of its own.
        if (s.isEmpty() && t == QAccessible::Description) s = edit()->placeholderText();
        return s;
    }

    void setText(QAccessible::Text t, const QString& text) override {
        // A new value for a field that cannot be edited is dropped, and is not passed on to the
        // base class either.
        if (t == QAccessible::Value && editable()) edit()->setText(text);
        else if (t != QAccessible::Value) QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        // Any echo mode but Normal counts as a password, the same test by which shown() withholds
        // the text.
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    // The text interface.
    QString text(int startOffset, int endOffset) const override {
        const QString all = shown();
        if (endOffset < 0) endOffset = static_cast<int>(all.size());  // -1: to the end
        // Offsets come from outside the program and may lie beyond the text. In "abcde", 3 to -1
        // gives "de", 3 to 99 also gives "de", and 4 to 2 gives an empty string because the end is
        // held at or after the start.
        startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
        endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override {
        // The offsets refer to shown(), so in a field that hides its text the segments are sought
        // in an empty string.
        return spanText(SegmentAt(shown(), offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return spanText(SegmentBefore(shown(), offset, type), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return spanText(SegmentAfter(shown(), offset, type), startOffset, endOffset);
    }

    // A line edit has at most one selection, so index 0 is the one that the selection methods
    // accept.
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText()) return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    // Replaces the present selection, as there is no room for a second.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // Qt takes a start and a length: offsets 2 to 5 become start 2, length 3.
        if (selectionIndex == 0) edit()->setSelection(startOffset, endOffset - startOffset);
    }

    QRect characterRect(int offset) const override {
        // From the text's start, as the field shows it when not scrolled.
        const QString all = shown();
        // The text's end is a valid offset too, where the cursor may stand; it gets a rectangle
        // one pixel wide.
        offset = std::clamp(offset, 0, static_cast<int>(all.size()));
        const QFontMetrics metrics = edit()->fontMetrics();
        const QRect contents = edit()->contentsRect().marginsRemoved(edit()->textMargins());
        // Measures the text before the offset as one string, so kerning between its letters
        // counts.
        const int x = contents.left() + 2 + metrics.horizontalAdvance(all.left(offset));
        const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
        const int y = contents.top() + (contents.height() - metrics.height()) / 2;
        // Callers expect screen coordinates, the reverse of the mapping in offsetAtPoint.
        return QRect(edit()->mapToGlobal(QPoint(x, y)), QSize(width, metrics.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The field scrolls to keep its cursor in sight. The end goes first and the start last, so
        // the start is sure to be visible even when the whole stretch does not fit. The cursor
        // stays at the start.
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        // One font for the whole field: the run of equal attributes is the text itself. A
        // reader cuts what it speaks at these runs (an empty run there loses the last letter).
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The editable text interface: nothing changes in a read-only field.
    void deleteText(int startOffset, int endOffset) override {
        // Works on text(), not shown(), so that an edit in a field that hides its text keeps the
        // rest of it. setText() also moves the cursor to the end and clears the undo history, here
        // and in the two methods below.
        if (editable()) edit()->setText(edit()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override {
        if (editable()) edit()->setText(edit()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (editable()) edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    // A disabled field refuses edits too, although state() calls it editable as long as it is not
    // read-only.
    bool editable() const { return !edit()->isReadOnly() && edit()->isEnabled(); }
    // The text a reader may have: none of a field that hides it.
    QString shown() const { return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString(); }

    // Passes the span's offsets to the caller and cuts the text by the same span, so the two
    // agree.
    QString spanText(TextSpan span, int* startOffset, int* endOffset) const {
        *startOffset = span.start;
        *endOffset = span.end;
        return text(span.start, span.end);
    }
};

// Qt asks with the class name of the object and then of its base classes, so a class derived from
// QLineEdit arrives here as well unless another factory answers for it first. A null result leaves
// the object to other factories.
QAccessibleInterface* lineEditAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit") && object && object->isWidgetType())
        return new LineEditAccessible(static_cast<QLineEdit*>(object));
    return nullptr;
}

}  // namespace

void InstallLineEditAccessible() {
    static bool installed = false;
    if (installed) return;
    // A second factory would do nothing but repeat the first one's answers.
    installed = true;
    QAccessible::installFactory(lineEditAccessible);
}

}  // namespace kiv
