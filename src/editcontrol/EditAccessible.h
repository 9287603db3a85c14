#pragma once
// The edit control as assistive technology sees it: a text that can be read and edited
// by character offsets (the control's own), answered line by line from the control's
// line index. QScintilla's own accessible object counts characters from the start of
// the text on every caret move and every edit, whether anybody listens or not, so it
// is never created.
#include <QAccessibleWidget>

#include <cstdint>
#include <functional>

namespace kiv {

class EditControl;

// Who hears the events: Qt's accessibility bridge, unless a test stands in for it.
struct AccessibilityListener {
    std::function<bool()> listening = [] { return QAccessible::isActive(); };
    std::function<void(QAccessibleEvent*)> hear = [](QAccessibleEvent* event) {
        QAccessible::updateAccessibility(event);
    };
};

class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    // For the editing component inside control; positions and text are the control's.
    EditAccessible(QWidget* component, EditControl* control);

    // Installs the factory that makes this object for the editing component of every
    // EditControl, the widget that has the focus (and a plain accessible widget for any
    // other QScintilla editor). Call after the first editor exists: factories installed
    // later are asked first.
    static void installFactory();
    // Tells assistive technology of the control's edits, caret moves and selections,
    // each event carrying the change only. Costs nothing while none listens.
    static void announceChanges(EditControl* edit, AccessibilityListener listener = {});

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    using QAccessibleWidget::text;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    struct Span {
        int start;
        int end;
    };
    class Announcer;
    bool isReadOnly() const;
    Span spanAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
    Span segmentInLine(int offset, QAccessible::TextBoundaryType boundaryType) const;
    QString textOf(Span span, int* startOffset, int* endOffset) const;

    EditControl* m_control;
};

}  // namespace kiv
