/*
 * Shows help text with links the keyboard can select, and gives accessibility clients a text
 * interface to it. The HelpText constructor registers a factory with Qt, which builds a
 * HelpTextAccessible when a client asks about such a widget. That object stores no text: its
 * answers come from the widget's current document and caret, in character offsets from 0 to
 * characterCount(). Requests by boundary go through spanAt(), which finds the range, and
 * spanText(), which reports it and cuts out the text.
 */
#include "help/HelpText.h"

#include "platform/TextSegments.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace kiv {
namespace {

class HelpTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpTextAccessible(HelpText* text) : QAccessibleWidget(text, QAccessible::Document) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the text interface is a second base at its own address, and a void
        // pointer carries no type to adjust it later.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }

    QString text(int startOffset, int endOffset) const override {
        const int count = characterCount();
        if (endOffset < 0) endOffset = count;  // -1: to the end
        // The start is clamped first because it is the lower bound for the end. With 10
        // characters, text(7, 3) becomes 7 to 7 and gives an empty string.
        startOffset = std::clamp(startOffset, 0, count);
        endOffset = std::clamp(endOffset, startOffset, count);
        QTextCursor cursor(document());
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        // Qt joins selected blocks with the Unicode paragraph separator; one character replaces
        // one, so offsets into the result still match the document.
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    // Qt counts the final block separator too, which no caret can pass: a page "abc" counts 4
    // there and 3 here, an empty page 1 and 0.
    int characterCount() const override { return std::max(document()->characterCount() - 1, 0); }
    int cursorPosition() const override { return browser()->textCursor().position(); }
    void setCursorPosition(int position) override {
        // textCursor() hands out a copy, so the caret moves only when setTextCursor() puts it
        // back.
        QTextCursor cursor = browser()->textCursor();
        cursor.setPosition(std::clamp(position, 0, characterCount()));
        browser()->setTextCursor(cursor);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override {
        return spanText(spanAt(offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        // The neighbour is the span that holds the character just before this one. By characters,
        // offset 5 gives 5 to 6, so the one before is looked up at 4. At the start of the page
        // there is none.
        const TextSpan here = spanAt(offset, type);
        return spanText(here.start > 0 ? spanAt(here.start - 1, type) : TextSpan{}, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        const TextSpan here = spanAt(offset, type);
        const int count = characterCount();
        // A span that reaches the end has nothing after it, and the answer is an empty range at
        // the end.
        return spanText(here.end < count ? spanAt(here.end, type) : TextSpan{count, count}, startOffset, endOffset);
    }

    int selectionCount() const override { return browser()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor cursor = browser()->textCursor();
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !cursor.hasSelection()) return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    // The widget has one caret and so one selection; adding a selection replaces the one there.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor cursor = browser()->textCursor();
        cursor.clearSelection();
        browser()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        QTextCursor cursor(document());
        // The start becomes the anchor and the end the caret, so a start beyond the end selects
        // backwards; selection() still reports the smaller offset first.
        cursor.setPosition(std::clamp(startOffset, 0, characterCount()));
        cursor.setPosition(std::clamp(endOffset, 0, characterCount()), QTextCursor::KeepAnchor);
        browser()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override {
        QTextCursor cursor(document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        // cursorRect() answers in viewport coordinates, which shift as the page scrolls, while
        // accessibility clients work in screen coordinates.
        const QRect r = browser()->cursorRect(cursor);
        return QRect(browser()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return browser()->cursorForPosition(browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // ensureCursorVisible() follows the caret, so the range is selected first; this replaces
        // the reader's selection and leaves the caret at endIndex.
        setSelection(0, startIndex, endIndex);
        browser()->ensureCursorVisible();
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        // The run a reader speaks at once: the whole page.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // The cast holds because the factory below builds this object only for a HelpText.
    HelpText* browser() const { return static_cast<HelpText*>(widget()); }
    QTextDocument* document() const { return browser()->document(); }

    // A line is a line as shown, a paragraph a block; words and sentences are cut in their block.
    TextSpan spanAt(int offset, QAccessible::TextBoundaryType type) const {
        const int count = characterCount();
        offset = std::clamp(offset, 0, count);
        if (type == QAccessible::NoBoundary) return {0, count};
        if (type == QAccessible::CharBoundary) return {offset, std::min(offset + 1, count)};
        const QTextBlock block = document()->findBlock(offset);
        if (!block.isValid()) return {count, count};
        const int at = block.position();
        // A block's length includes its separator. For the last block that would be one past
        // characterCount(), hence the cap.
        if (type == QAccessible::ParagraphBoundary) return {at, std::min(at + block.length(), count)};
        if (type == QAccessible::LineBoundary) {
            const QTextLine line = block.layout() ? block.layout()->lineForTextPosition(offset - at) : QTextLine();
            // Before the block has been laid out there are no lines to ask, and the whole block
            // stands in for one.
            if (!line.isValid()) return {at, std::min(at + block.length(), count)};
            // For a block at 10 whose 12 characters wrap as 7 and 5, the lines are 10 to 17 and 17
            // to 23, the last including the break.
            const bool last = line.lineNumber() == block.layout()->lineCount() - 1;
            // The last line of a block takes its line break, as a reader expects of a line.
            const int end = at + line.textStart() + line.textLength() + (last ? 1 : 0);
            return {at + line.textStart(), std::min(end, count)};
        }
        // SegmentAt() sees only the block's text, so offsets go in relative to the block and come
        // back shifted by its position.
        const TextSpan inBlock = SegmentAt(block.text(), offset - at, type);
        return {at + inBlock.start, at + inBlock.end};
    }

    QString spanText(TextSpan span, int* startOffset, int* endOffset) const {
        *startOffset = span.start;
        *endOffset = span.end;
        return text(span.start, span.end);
    }
};

QAccessibleInterface* helpTextAccessible(const QString& className, QObject* object) {
    // Qt tries the factory with class names up the inheritance chain; a null answer lets it go on
    // to its other handlers.
    if (className == QLatin1String("kiv::HelpText") && object && object->isWidgetType())
        return new HelpTextAccessible(static_cast<HelpText*>(object));
    return nullptr;
}

}  // namespace

HelpText::HelpText(QWidget* parent, std::function<void()> linkReached)
    : QTextBrowser(parent), m_linkReached(std::move(linkReached)) {
    // The factory list belongs to the process, so one registration serves every later HelpText.
    static bool installed = false;
    if (!installed) QAccessible::installFactory(helpTextAccessible);
    installed = true;
    // With this off, a click only emits anchorClicked, and the browser does not try to load the
    // link as a document itself.
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
}

bool HelpText::focusNextPrevChild(bool next) {
    const QTextCursor before = textCursor();
    if (!QTextBrowser::focusNextPrevChild(next)) return false;
    // The base also returns true when focus merely passes to another widget, so the callback
    // depends on the caret having moved.
    if (textCursor() != before) m_linkReached();
    return true;
}

}  // namespace kiv
