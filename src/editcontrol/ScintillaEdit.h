#pragma once
// The editing component behind EditControl (see there): a QScintilla editor that keeps
// Windows-1250 text, one byte per character, with positions as 0-based character
// offsets. Inside, the text is UTF-8 and every byte value has its own character, so
// whatever is loaded is saved back byte for byte. Only src/platform sees it.
#include "editcontrol/EditTypes.h"
#include "files/Files.h"
#include "editcontrol/LineEnds.h"

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

class ScintillaEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit ScintillaEdit(QWidget* parent = nullptr);

    int32_t textLength() const;
    std::string textBytes() const;
    int32_t selStart() const;
    int32_t selLength() const;
    bool hasSelection() const;
    void setSelStart(int32_t position);   // leaves an empty selection there
    void setSelLength(int32_t length);    // extends from the start and scrolls it into view
    std::string selTextBytes() const;
    using LinePlace = kiv::LinePlace;
    LinePlace linePlace(int32_t character) const;
    void replaceSel(const std::string& text);  // caret after the text, nothing selected; one undo step
    void setTextBytes(const std::string& text);  // replaces everything as an edit
    // Replaces the characters [start, start + length) by text as one undo step; the caret
    // stands after the text, nothing selected.
    void replaceRange(int32_t start, int32_t length, const std::string& text);
    void replaceRanges(const std::vector<CharacterRange>& ranges, const std::string& with);

    // New text piece by piece (see TextLoad): a new document takes the pieces; it replaces
    // the content at commitLoad(), and abandonLoad() puts the previous one back.
    void beginLoad(int64_t utf8Size);
    void appendLoad(const char* text, size_t n);
    void restartLoad();
    void commitLoad();
    void abandonLoad();
    void writeText(ByteSink& sink) const;
    void clearAll();  // empty document, modified flag clear, no undo history

    // The modified flag. Set by hand it stays set until cleared (a text recovered from an
    // earlier session differs from the file even where undo reaches the loaded state).
    bool isModified() const;
    void setModified(bool modified);

    void setWordWrap(bool on);
    bool wordWrap() const;
    void setScrollBars(bool horizontal, bool vertical);
    bool horizontalScrollBarOn() const;

    // Tab stops at the given positions in points, continued at the last step past the
    // last one. An empty list, a position of zero or below, or positions that do not
    // rise give the default grid.
    void setTabStops(const std::vector<int>& points);
    const std::vector<int>& tabStops() const { return m_tabStopPoints; }
    int tabStopPixels(int index) const;

    void setEditFont(const EditFont& font);
    const EditFont& editFont() const { return m_font; }
    void applyEditFont();

    void deleteSelection();
    void paste() override;  // exact clipboard text, kept inside Windows-1250
    LineEnd lineEnd() const;

    // Forgets every undo step; the text stays as it is.
    void clearUndoHistory();
    // The selection's rectangle in the viewport's coordinates, one line high at least;
    // a selection over several lines takes the viewport's whole width.
    QRect selectionRect() const;
    // Keys (QKeyCombination::toCombined) the control stops handling, so that the
    // window's shortcuts get them.
    void releaseKeys(const std::vector<int>& keys);

    // What the accessible text (EditAccessible) reads; each costs time in proportion to
    // the lines concerned, never to the whole text. Offsets as above, text as Unicode.
    using CharacterRange = kiv::CharacterRange;
    int32_t caretPosition() const;
    int32_t anchorPosition() const;
    void setAnchorAndCaret(int32_t anchor, int32_t caret);  // scrolls the caret into view
    CharacterRange lineRange(int32_t character) const;     // up to the next line's start
    QString unicodeText(int32_t start, int32_t end) const;
    QRect characterRect(int32_t character) const;           // in the viewport's coordinates
    int32_t characterAt(const QPoint& viewportPoint) const;  // -1 where there is none
    int32_t characterAtByte(long utf8Position) const { return characterPosition(utf8Position); }
    void* documentHandle() const;                           // for DocumentWatch

    // A key sent to the control that holds this one, handled as if typed here.
    void takeKey(QKeyEvent* event) { keyPressEvent(event); }

signals:
    void documentReplaced();  // loaded or cleared: a new document, changes were not told
    void contentChanged();
    void selectionMoved();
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
    // Bytes [from, to) of the control's UTF-8 replaced by utf8, as one undo step.
    void replaceBytes(long from, long to, const char* utf8, size_t size);
    long bytePosition(int32_t character) const;
    int32_t characterPosition(long byte) const;
    const char* textAt(long byte, size_t length) const;  // the document's bytes, in one piece
    void prepareDocument();
    void startLoadedDocument();
    void releaseUncommonKeys();
    void showFromTheStart();
    void showVerticalBarIfSurelyNeeded();
    void applyWrapMode(WrapMode mode);
    void ensureCharacterIndex() const;
    void onUpdateUi(int updated);
    // True when a line holding a tab got new stops and must be laid out again.
    bool applyTabStopsToVisibleLines();
    bool lineHasTab(long line) const;
    void relayOut();
    QString keepInCodePage(const QString& text, qsizetype* replaced) const;
    void insertUtf8AtSelection(const std::string& utf8);

    struct Loading {
        void* oldDoc = nullptr;
        WrapMode wrap = WrapNone;
        bool updates = true;
        int64_t capacity = 0;
        LineEndCount lineEnds;
        std::unique_ptr<char[]> utf8;
    };
    std::unique_ptr<Loading> m_load;  // while a load streams in
    EditFont m_font;
    std::optional<EditFont> m_appliedFont;
    std::vector<int> m_tabStopPoints;
    std::vector<int> m_tabStopPixels;
    bool m_hScroll = true;
    mutable bool m_characterIndex = false;
    bool m_markedModified = false;
    bool m_firstUpdate = true;
};

}  // namespace kiv
