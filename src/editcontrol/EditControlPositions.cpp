/*
 * Translates between the character offsets callers use and the UTF-8 byte positions the component
 * works in. Both directions first find the line through the component's per-line character index,
 * then count within that line only, so the cost does not grow with the text before it. The
 * selection, caret, line and text queries are built on these two conversions. The index belongs to
 * the document shown, so a method that asks it directly calls ensureCharacterIndex() first.
 */
#include "editcontrol/EditControl.h"

#include "codepage/Cp1250.h"
#include "editcontrol/ScintillaEdit.h"
#include "editcontrol/Utf8Count.h"

#include <algorithm>

namespace kiv {
namespace {

// From this many bytes or characters into a line, positions are counted over the text
// itself: the control's own count walks a very long line character by character.
constexpr long kFarInLine = 4096;
// This index counts whole code points. A Windows-1250 byte is one code point, so its counts are
// the interface's offsets.
constexpr long kUtf32Index = QsciScintillaBase::SC_LINECHARACTERINDEX_UTF32;

}  // namespace

void EditControl::ensureCharacterIndex() const {
    // Built on first use rather than at the load: a big file shows sooner, and a
    // document nobody searches or selects in never pays for it.
    if (m_characterIndex) return;
    // The flag keeps this to one request per document set up; prepareDocument() clears it, because
    // a new document comes without the index.
    m_sci->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, kUtf32Index);
    m_characterIndex = true;
}

// Goes from the character to its line, then walks the rest of the offset inside it. If the line
// starts at character 110 and byte 120, character 115 is 5 further; with two of those five taking
// two bytes each, the result is 127. Zero or less gives 0.
long EditControl::bytePosition(int32_t character) const {
    if (character <= 0) return 0;
    ensureCharacterIndex();
    long line = m_sci->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(character), kUtf32Index);
    long lineStart = m_sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long lineStartChar = m_sci->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf32Index);
    long offset = character - lineStartChar;
    if (offset <= 0) return lineStart;
    if (offset >= kFarInLine) {
        const long lineEnd = m_sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        const size_t length =
            static_cast<size_t>((lineEnd < 0 ? m_sci->SendScintilla(Sci::SCI_GETLENGTH) : lineEnd) - lineStart);
        return lineStart + static_cast<long>(SkipUtf8Characters(textAt(lineStart, length), length,
                                                                static_cast<size_t>(offset)));
    }
    long pos = m_sci->SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(lineStart), offset);
    // The component answers 0 when the walk leaves the text. The offset is above zero here, so 0
    // cannot be a real result, and the text's end is given instead.
    return pos == 0 ? m_sci->SendScintilla(Sci::SCI_GETLENGTH) : pos;
}

// The way back: the index gives the characters before the line, and only the bytes from the line's
// start up to the position are counted. Byte 127 in a line starting at byte 120 and character 110,
// with five characters between, gives 115.
int32_t EditControl::characterPosition(long byte) const {
    if (byte <= 0) return 0;
    ensureCharacterIndex();
    long line = m_sci->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
    long lineStart = m_sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long lineStartChar = m_sci->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf32Index);
    const long length = byte - lineStart;
    if (length >= kFarInLine)
        return static_cast<int32_t>(lineStartChar +
                                    CountUtf8Characters(textAt(lineStart, static_cast<size_t>(length)),
                                                        static_cast<size_t>(length)));
    return static_cast<int32_t>(
        lineStartChar + m_sci->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), byte));
}

// The pointer is into the component's own buffer, so it must be used before the text changes or
// moves. No zero ends the range: the length has to travel with it.
const char* EditControl::textAt(long byte, size_t length) const {
    return reinterpret_cast<const char*>(
        m_sci->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(byte), static_cast<long>(length)));
}

LinePlace EditControl::linePlace(int32_t character) const {
    ensureCharacterIndex();
    long line = m_sci->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION,
                                     static_cast<unsigned long>(std::max<int32_t>(character, 0)), kUtf32Index);
    long lineStartChar = m_sci->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf32Index);
    return LinePlace{static_cast<int32_t>(line) + 1, static_cast<int32_t>(character - lineStartChar) + 1};
}

int32_t EditControl::textLength() const {
    return characterPosition(m_sci->SendScintilla(Sci::SCI_GETLENGTH));
}

int32_t EditControl::selStart() const {
    return characterPosition(m_sci->SendScintilla(Sci::SCI_GETSELECTIONSTART));
}

int32_t EditControl::selLength() const {
    long start = m_sci->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    long end = m_sci->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // An empty selection is answered without building the character index.
    if (start == end) return 0;
    return characterPosition(end) - characterPosition(start);
}

bool EditControl::hasSelection() const {
    return m_sci->SendScintilla(Sci::SCI_GETSELECTIONSTART) != m_sci->SendScintilla(Sci::SCI_GETSELECTIONEND);
}

void EditControl::setSelStart(int32_t position) {
    // Scrolls nothing, unlike SCI_SETSEL.
    m_sci->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(bytePosition(position)));
}

void EditControl::setSelLength(int32_t length) {
    int32_t start = selStart();
    long anchor = bytePosition(start);
    // A negative length counts as 0. With the start at 10 and a length of 5, the anchor is at 10
    // and the caret at 15.
    long caret = bytePosition(start + std::max<int32_t>(length, 0));
    m_sci->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    // SCI_SETSEL brings only the caret into view. This asks for the start as well; the caret,
    // passed second, has priority where both do not fit.
    m_sci->SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(anchor), caret);
}

int32_t EditControl::caretPosition() const {
    return characterPosition(m_sci->SendScintilla(Sci::SCI_GETCURRENTPOS));
}

int32_t EditControl::anchorPosition() const {
    return characterPosition(m_sci->SendScintilla(Sci::SCI_GETANCHOR));
}

void EditControl::setAnchorAndCaret(int32_t anchor, int32_t caret) {
    // The caret may stand before the anchor. SCI_SETSEL gives negative positions meanings of their
    // own, which bytePosition() rules out by turning them into 0.
    m_sci->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(bytePosition(anchor)), bytePosition(caret));
}

CharacterRange EditControl::lineRange(int32_t character) const {
    ensureCharacterIndex();
    const long line = m_sci->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION,
                                           static_cast<unsigned long>(std::max<int32_t>(character, 0)), kUtf32Index);
    auto lineStart = [this](long l) {
        return static_cast<int32_t>(
            m_sci->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(l), kUtf32Index));
    };
    // The last line has no next start, so it ends with the text; after a final line break it is an
    // empty range.
    const bool last = line + 1 >= m_sci->SendScintilla(Sci::SCI_GETLINECOUNT);
    return CharacterRange{lineStart(line), last ? textLength() : lineStart(line + 1)};
}

QString EditControl::unicodeText(int32_t start, int32_t end) const {
    const long from = bytePosition(start);
    // An end before the start is raised to it, which gives an empty string.
    const long to = bytePosition(std::max(start, end));
    if (to <= from) return QString();
    return QString::fromUtf8(textAt(from, static_cast<size_t>(to - from)), to - from);
}

}  // namespace kiv
