#pragma once
// The edit control: Windows-1250 text, one byte per character, with positions as 0-based
// character offsets (a line break of two characters counts two). Whatever is loaded is
// saved back byte for byte. The editing component inside stays behind this interface,
// so that a newer one touches src/editcontrol only.
#include "DocumentWatch.h"
#include "editcontrol/EditTypes.h"
#include "editcontrol/InsertedRanges.h"
#include "editcontrol/LoadConversion.h"
#include "editcontrol/RoomPrefault.h"
#include "files/Files.h"  // ByteSink

#include <QFrame>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QsciScintilla;
class QsciScintillaBase;

namespace kiv {

class ScintillaEdit;

class EditControl : public QWidget {
    Q_OBJECT
public:
    using LinePlace = kiv::LinePlace;
    using CharacterRange = kiv::CharacterRange;
    using LineEnd = kiv::LineEnd;

    explicit EditControl(QWidget* parent = nullptr);

    int32_t textLength() const;
    std::string textBytes() const;
    int32_t selStart() const;
    int32_t selLength() const;
    bool hasSelection() const;
    void setSelStart(int32_t position);   // leaves an empty selection there
    void setSelLength(int32_t length);    // extends from the start and scrolls it into view
    std::string selTextBytes() const;
    LinePlace linePlace(int32_t character) const;
    void replaceSel(const std::string& text);  // caret after the text, nothing selected; one undo step
    // Replaces the characters [start, start + length) by text as one undo step; the caret
    // stands after the text, nothing selected.
    void replaceRange(int32_t start, int32_t length, const std::string& text);
    // Replaces each of the ranges (characters [start, end), in order, not overlapping) by
    // with, as one undo step; the caret stands after the last, nothing selected. The text
    // between them is not converted: it stays as the control holds it.
    void replaceRanges(const std::vector<CharacterRange>& ranges, const std::string& with);
    void deleteSelection();
    void selectAll();
    void cut();
    void copy();
    void paste();  // exact clipboard text, kept inside Windows-1250
    void ensureCursorVisible();

    void undo();
    void redo();
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;

    // The whole text as Windows-1250 bytes, piece by piece; the text comes in through a
    // TextLoad (below). The control reads and writes no file itself.
    void writeText(ByteSink& sink) const;
    // Text that came in (typed, pasted, dropped, replaced in) since the document was loaded
    // or cleared, or since forgetInserted(): each piece at its character offset, as
    // Windows-1250 bytes, in order. Costs nothing for text that did not change.
    struct Inserted {
        int32_t position;
        std::string text;
    };
    std::vector<Inserted> insertedText() const;
    // What stands now counts as the file's own (after a save).
    void forgetInserted();
    // All of the text counts as come in (a text recovered from an earlier session).
    void markAllInserted();
    void clearAll();  // empty document, modified flag clear, no undo history

    // The modified flag. Set by hand it stays set until cleared (a text recovered from an
    // earlier session differs from the file even where undo reaches the loaded state).
    bool isModified() const;
    void setModified(bool modified);

    void setWordWrap(bool on);
    void setScrollBars(bool horizontal, bool vertical);
    void setFrameShape(QFrame::Shape shape);

    // Tab stops at the given positions in points, continued at the last step past the
    // last one. An empty list, a position of zero or below, or positions that do not
    // rise give the default grid.
    void setTabStops(const std::vector<int>& points);

    void setEditFont(const EditFont& font);
    const EditFont& editFont() const { return m_font; }
    void applyEditFont();

    // Keys (QKeyCombination::toCombined) the control stops handling, so that the
    // window's shortcuts get them.
    void releaseKeys(const std::vector<int>& keys);
    // The name a screen reader gives the text.
    void setAccessibleTitle(const QString& title);

    // The widget the text is drawn in; rectangles below are in its coordinates.
    QWidget* viewport() const;
    // The selection's rectangle, one line high at least; a selection over several lines
    // takes the viewport's whole width.
    QRect selectionRect() const;

    // What the accessible text (EditAccessible) reads; each costs time in proportion to
    // the lines concerned, never to the whole text. Text as Unicode.
    int32_t caretPosition() const;
    int32_t anchorPosition() const;
    void setAnchorAndCaret(int32_t anchor, int32_t caret);  // scrolls the caret into view
    CharacterRange lineRange(int32_t character) const;     // up to the next line's start
    QString unicodeText(int32_t start, int32_t end) const;
    QRect characterRect(int32_t character) const;
    int32_t characterAt(const QPoint& viewportPoint) const;  // -1 where there is none

signals:
    void documentReplaced();  // loaded or cleared: a new document, changes were not told
    void contentChanged();
    void selectionMoved();
    // Characters that have no Windows-1250 form were typed, pasted or dropped and
    // were replaced by '?'.
    void charactersReplaced(qsizetype count);

protected:
    // Keys sent to the control itself (the editing component inside has the focus).
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Sci = QsciScintillaBase;
    struct Loading {
        void* oldDoc = nullptr;
        int wrap = 0;  // a QsciScintilla::WrapMode
        bool updates = true;
        int64_t capacity = 0;
        LoadConversion conversion;
        RoomPrefault prefault;  // the new document's room, made ahead of the text
        size_t room = 0;  // the bytes it was made with
    };

    void setUpComponent();
    void releaseUncommonKeys();
    static bool isContextMenuKey(QEvent* event);
    QPoint caretMenuPoint() const;
    void onUpdateUi(int updated);
    void* documentHandle() const;  // for DocumentWatch

    // Positions: the component's UTF-8 byte positions against character offsets.
    void ensureCharacterIndex() const;
    long bytePosition(int32_t character) const;
    int32_t characterPosition(long byte) const;
    const char* textAt(long byte, size_t length) const;  // the document's bytes, in one piece

    // Bytes [from, to) of the component's UTF-8 replaced by utf8, as one undo step.
    void replaceBytes(long from, long to, const char* utf8, size_t size);

    // New text piece by piece (see TextLoad): a new document takes the pieces; it replaces
    // the content at commitLoad(), and abandonLoad() puts the previous one back.
    void beginLoad(int64_t utf8Size);
    void appendLoad(const char* text, size_t n);
    void appendUtf8(std::string_view utf8);
    void restartLoad();
    void commitLoad();
    void abandonLoad();
    void prepareDocument();
    void startLoadedDocument();
    void showFromTheStart();
    void showVerticalBarIfSurelyNeeded();

    void applyWrapMode(int mode);  // a QsciScintilla::WrapMode
    // True when a line holding a tab got new stops and must be laid out again.
    bool applyTabStopsToVisibleLines();
    bool lineHasTab(long line) const;
    void relayOut();

    // The pieces the text is converted in on its way out (writeText).
    static constexpr size_t kChunk = 1 << 20;

    friend class EditAccessible;
    friend class TextLoad;
    // The test-only access (EditControlForTests.h).
    friend QsciScintilla& scintillaForTests(EditControl& edit);
    friend const std::vector<int>& tabStops(const EditControl& edit);
    friend int tabStopPixels(const EditControl& edit, int index);

    ScintillaEdit* m_sci;
    InsertedRanges m_inserted;
    std::unique_ptr<DocumentWatch> m_watch;
    std::unique_ptr<Loading> m_load;  // while a load streams in
    EditFont m_font;
    std::optional<EditFont> m_appliedFont;
    std::vector<int> m_tabStopPoints;
    std::vector<int> m_tabStopPixels;
    mutable bool m_characterIndex = false;
    bool m_markedModified = false;
    bool m_firstUpdate = true;
};

// New text for the control, given piece by piece (Windows-1250 bytes) while it is read:
// the control takes it at commit(), with the modified flag clear and no undo history; a
// load that ends without commit() (an error, a cancel) leaves the previous text in place.
class TextLoad {
public:
    // utf8Size: the size of the text's UTF-8 form, or a guess; the document is made that big.
    TextLoad(EditControl& edit, int64_t utf8Size);
    ~TextLoad();
    TextLoad(const TextLoad&) = delete;
    TextLoad& operator=(const TextLoad&) = delete;

    void add(const char* text, size_t n);
    void restart();  // the pieces so far are dropped
    void commit();

private:
    void start();

    EditControl& m_edit;
    const int64_t m_utf8Size;
    bool m_started = false;
};

}  // namespace kiv
