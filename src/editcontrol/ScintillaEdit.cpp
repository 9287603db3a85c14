#include "editcontrol/ScintillaEdit.h"

#include "codepage/Cp1250.h"
#include "files/Files.h"
#include "editcontrol/LineEnds.h"
#include "editcontrol/Utf8Count.h"

#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace kiv {
namespace {

constexpr size_t kChunk = 1 << 20;
// From this many bytes or characters into a line, positions are counted over the text
// itself: the control's own count walks a very long line character by character.
constexpr long kFarInLine = 4096;
constexpr double kMaxTabStopPixels = 1 << 16;
constexpr size_t kMaxTabStops = 1024;

bool isCodePageCharacter(QChar c) {
    return kiv::cp1250::holds(c);
}

}  // namespace

ScintillaEdit::ScintillaEdit(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    prepareDocument();
    for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
    SendScintilla(SCI_SETMARGINLEFT, 0UL, 2L);
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 0L);
    setIndentationsUseTabs(true);
    setAutoIndent(false);
    setTabIndents(false);
    setBackspaceUnindents(false);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &ScintillaEdit::onUpdateUi);
    releaseUncommonKeys();
}

void ScintillaEdit::releaseUncommonKeys() {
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
        if (QsciCommand* bound = standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
}

void ScintillaEdit::prepareDocument() {
    // Without modification events QScintilla's per-edit accessibility walk never runs;
    // changes are seen through SCN_UPDATEUI, the modified flag through the save point.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_SETCODEPAGE, static_cast<long>(SC_CP_UTF8));
    m_characterIndex = false;
}

void ScintillaEdit::ensureCharacterIndex() const {
    // Built on first use rather than at the load: a big file shows sooner, and a
    // document nobody searches or selects in never pays for it.
    if (m_characterIndex) return;
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    m_characterIndex = true;
}

long ScintillaEdit::bytePosition(int32_t character) const {
    if (character <= 0) return 0;
    ensureCharacterIndex();
    long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(character),
                              static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long lineStartChar = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                       static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    long offset = character - lineStartChar;
    if (offset <= 0) return lineStart;
    if (offset >= kFarInLine) {
        const long lineEnd = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        const size_t length = static_cast<size_t>((lineEnd < 0 ? SendScintilla(SCI_GETLENGTH) : lineEnd) - lineStart);
        return lineStart + static_cast<long>(SkipUtf8Characters(textAt(lineStart, length), length,
                                                                static_cast<size_t>(offset)));
    }
    long pos = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(lineStart), offset);
    return pos == 0 ? SendScintilla(SCI_GETLENGTH) : pos;
}

int32_t ScintillaEdit::characterPosition(long byte) const {
    if (byte <= 0) return 0;
    ensureCharacterIndex();
    long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
    long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long lineStartChar = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                       static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    const long length = byte - lineStart;
    if (length >= kFarInLine)
        return static_cast<int32_t>(lineStartChar +
                                    CountUtf8Characters(textAt(lineStart, static_cast<size_t>(length)),
                                                        static_cast<size_t>(length)));
    return static_cast<int32_t>(lineStartChar +
                                SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), byte));
}

const char* ScintillaEdit::textAt(long byte, size_t length) const {
    return reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(byte), static_cast<long>(length)));
}

ScintillaEdit::LinePlace ScintillaEdit::linePlace(int32_t character) const {
    ensureCharacterIndex();
    long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(std::max<int32_t>(character, 0)),
                              static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    long lineStartChar = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                       static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    return LinePlace{static_cast<int32_t>(line) + 1, static_cast<int32_t>(character - lineStartChar) + 1};
}

int32_t ScintillaEdit::textLength() const {
    return characterPosition(SendScintilla(SCI_GETLENGTH));
}

std::string ScintillaEdit::textBytes() const {
    long length = SendScintilla(SCI_GETLENGTH);
    const char* utf8 = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return cp1250::fromUtf8(std::string_view(utf8, static_cast<size_t>(length)));
}

int32_t ScintillaEdit::selStart() const {
    return characterPosition(SendScintilla(SCI_GETSELECTIONSTART));
}

int32_t ScintillaEdit::selLength() const {
    long start = SendScintilla(SCI_GETSELECTIONSTART);
    long end = SendScintilla(SCI_GETSELECTIONEND);
    if (start == end) return 0;
    return characterPosition(end) - characterPosition(start);
}

bool ScintillaEdit::hasSelection() const {
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

void ScintillaEdit::setSelStart(int32_t position) {
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(bytePosition(position)));
}

void ScintillaEdit::setSelLength(int32_t length) {
    int32_t start = selStart();
    long anchor = bytePosition(start);
    long caret = bytePosition(start + std::max<int32_t>(length, 0));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(anchor), caret);
}

std::string ScintillaEdit::selTextBytes() const {
    long start = SendScintilla(SCI_GETSELECTIONSTART);
    long end = SendScintilla(SCI_GETSELECTIONEND);
    std::string utf8(static_cast<size_t>(end - start), '\0');
    if (end > start) SendScintilla(SCI_GETTEXTRANGE, start, end, utf8.data());
    return cp1250::fromUtf8(utf8);
}

void ScintillaEdit::insertUtf8AtSelection(const std::string& utf8) {
    // SCI_REPLACESEL stops at a NUL byte; the target calls take a length.
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), utf8.data());
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETTARGETEND)));
}

void ScintillaEdit::replaceSel(const std::string& text) {
    insertUtf8AtSelection(cp1250::toUtf8(text));
}

void ScintillaEdit::setTextBytes(const std::string& text) {
    std::string utf8 = cp1250::toUtf8(text);
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), utf8.data());
    SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
}

void ScintillaEdit::replaceRange(int32_t start, int32_t length, const std::string& text) {
    // Not zero-filled: of the 3 bytes a character may take, the pages never written cost nothing.
    std::unique_ptr<char[]> utf8(new char[3 * text.size() + 1]);
    replaceBytes(bytePosition(start), bytePosition(start + std::max<int32_t>(length, 0)), utf8.get(),
                 cp1250::toUtf8(text.data(), text.size(), utf8.get()));
}

namespace {

// The byte count characters on from byte at of the control's UTF-8 (which ends in a NUL).
long characterAfter(const char* text, long at, int32_t count) {
    for (; count > 0; --count) {
        ++at;
        while ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

}  // namespace

void ScintillaEdit::replaceRanges(const std::vector<CharacterRange>& ranges, const std::string& with) {
    if (ranges.empty()) return;
    const std::string withUtf8 = cp1250::toUtf8(with);
    // Each range's place is walked to from the one before, so that many replacements in
    // one long line cost one pass over it.
    const long first = bytePosition(ranges.front().start);
    const char* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    std::string out;
    const long span = std::min<long>(SendScintilla(SCI_GETLENGTH) - first,
                                     3L * (ranges.back().end - ranges.front().start));
    out.reserve(static_cast<size_t>(span) + ranges.size() * withUtf8.size());
    long byte = first;
    int32_t character = ranges.front().start;
    for (const CharacterRange& range : ranges) {
        const long start = characterAfter(text, byte, range.start - character);
        out.append(text + byte, static_cast<size_t>(start - byte));
        out += withUtf8;
        byte = characterAfter(text, start, range.end - range.start);
        character = range.end;
    }
    replaceBytes(first, byte, out.data(), out.size());
}

void ScintillaEdit::replaceBytes(long from, long to, const char* utf8, size_t size) {
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(size), utf8);
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETTARGETEND)));
    SendScintilla(SCI_ENDUNDOACTION);
}

void ScintillaEdit::beginLoad(int64_t utf8Size) {
    m_load = std::make_unique<Loading>();
    m_load->capacity = utf8Size;
    m_load->oldDoc = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_load->oldDoc);
    // Wrapping while text streams in re-lays out the growing text again and again;
    // with wrap off during the load, the lines are wrapped once, as they are shown.
    m_load->wrap = wrapMode();
    if (m_load->wrap != WrapNone) SendScintilla(SCI_SETWRAPMODE, static_cast<long>(SC_WRAP_NONE));
    // The window keeps showing what it showed until the text is in: a paint in between (the
    // progress box runs events) would draw the half-loaded text and give its lines tab
    // stops, which every line appended after them would then carry along.
    m_load->updates = updatesEnabled();
    setUpdatesEnabled(false);
    startLoadedDocument();
}

void ScintillaEdit::startLoadedDocument() {
    // Room to type and paste into afterwards without the whole text moving at once.
    const int64_t size = m_load->capacity;
    const int64_t capacity = size + size / 64 + (1 << 20);
    auto* doc = reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT, static_cast<unsigned long>(capacity),
                                                      static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, doc);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, doc);
    prepareDocument();
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    m_load->lineEnds = LineEndCount();
    if (!m_load->utf8) m_load->utf8.reset(new char[3 * kChunk]);
}

void ScintillaEdit::appendLoad(const char* text, size_t n) {
    m_load->lineEnds.add(text, n);
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(kChunk, n - done);
        const size_t bytes = cp1250::toUtf8(text + done, piece, m_load->utf8.get());
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(bytes), m_load->utf8.get());
        done += piece;
    }
}

void ScintillaEdit::restartLoad() {
    startLoadedDocument();
}

void ScintillaEdit::abandonLoad() {
    if (!m_load) return;
    SendScintilla(SCI_SETDOCPOINTER, 0UL, m_load->oldDoc);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, m_load->oldDoc);
    applyWrapMode(m_load->wrap);
    setUpdatesEnabled(m_load->updates);
    m_load.reset();
}

void ScintillaEdit::commitLoad() {
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, m_load->oldDoc);
    // The view keeps no data per line until a line first takes two rows; that first time it
    // builds it for every line at once (seconds for a big file), which would stall a
    // keystroke later. Folding line 0 and unfolding it builds it now, as part of the load.
    SendScintilla(SCI_SETFOLDEXPANDED, 0UL, 0L);
    SendScintilla(SCI_SETFOLDEXPANDED, 0UL, 1L);
    if (m_load->wrap != WrapNone) showVerticalBarIfSurelyNeeded();
    applyWrapMode(m_load->wrap);
    // Enter inserts the line end the file uses most (LF when it has none).
    const LineEndCount::Kind most = m_load->lineEnds.most();
    const long eol = most == LineEndCount::Kind::CrLf ? SC_EOL_CRLF : most == LineEndCount::Kind::Cr ? SC_EOL_CR : SC_EOL_LF;
    setUpdatesEnabled(m_load->updates);
    m_load.reset();
    SendScintilla(SCI_SETEOLMODE, eol);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
    showFromTheStart();
    applyTabStopsToVisibleLines();
    emit documentReplaced();
    emit contentChanged();
}

void ScintillaEdit::showVerticalBarIfSurelyNeeded() {
    // A text that surely takes more rows than the window shows gets its scroll bar before
    // it is wrapped: the bar coming afterwards would narrow the text and make the wrap (a
    // very long line's whole layout) run again. Every character is at least a pixel wide
    // and at most three bytes long.
    const long width = viewport()->width();
    if (width <= 0 || verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || verticalScrollBar()->maximum() > 0) return;
    const long rows = std::max(SendScintilla(SCI_GETLINECOUNT), SendScintilla(SCI_GETLENGTH) / 3 / width);
    const long shown = SendScintilla(SCI_LINESONSCREEN);
    if (rows > shown) verticalScrollBar()->setMaximum(static_cast<int>(std::min<long>(rows - shown, INT_MAX)));
}

void ScintillaEdit::showFromTheStart() {
    // The new document keeps the view's scroll position otherwise. Scrolling, unlike moving
    // the caret into view, lays out no line.
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
    SendScintilla(SCI_SETXOFFSET, 0UL);
}

void ScintillaEdit::writeText(ByteSink& writer) const {
    long length = SendScintilla(SCI_GETLENGTH);
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    size_t done = 0;
    while (done < static_cast<size_t>(length)) {
        // Asked again for each piece: the writer may run events (a save's progress), and
        // the text's storage may move meanwhile even though the text stays the same.
        const char* utf8 = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
        size_t n = std::min(kChunk, static_cast<size_t>(length) - done);
        if (done + n < static_cast<size_t>(length)) n = cp1250::wholeCharacters(utf8 + done, n);
        size_t bytes = cp1250::fromUtf8(utf8 + done, n, chunk.get());
        writer.write(chunk.get(), bytes);
        done += n;
    }
}

void ScintillaEdit::clearAll() {
    auto* doc = reinterpret_cast<void*>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, doc);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, doc);
    prepareDocument();
    SendScintilla(SCI_SETEOLMODE, static_cast<long>(SC_EOL_LF));
    showFromTheStart();
    emit documentReplaced();
    emit contentChanged();
    emit selectionMoved();
}

bool ScintillaEdit::isModified() const {
    return m_markedModified || QsciScintilla::isModified();
}

void ScintillaEdit::setModified(bool modified) {
    m_markedModified = modified;
    if (!modified) QsciScintilla::setModified(false);
}

void ScintillaEdit::setWordWrap(bool on) {
    applyWrapMode(on ? WrapWord : WrapNone);
}

void ScintillaEdit::applyWrapMode(WrapMode mode) {
    setWrapMode(mode);
    // QsciScintilla keeps the layout of every line of the document while wrapping: memory
    // in proportion to the text and a walk over all of it on every change. Measuring is
    // cheap enough to lay out again what is shown.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<long>(SC_CACHE_PAGE));
}

bool ScintillaEdit::wordWrap() const {
    return wrapMode() != WrapNone;
}

void ScintillaEdit::setScrollBars(bool horizontal, bool vertical) {
    m_hScroll = horizontal;
    SendScintilla(SCI_SETHSCROLLBAR, static_cast<long>(horizontal));
    SendScintilla(SCI_SETVSCROLLBAR, static_cast<long>(vertical));
}

bool ScintillaEdit::horizontalScrollBarOn() const {
    return SendScintilla(SCI_GETHSCROLLBAR) != 0;
}

void ScintillaEdit::setTabStops(const std::vector<int>& points) {
    m_tabStopPoints = points;
    m_tabStopPixels.clear();
    const double pixelsPerPoint = (logicalDpiX() > 0 ? logicalDpiX() : 96) / 72.0;
    bool usable = !points.empty();
    for (size_t i = 0; usable && i < points.size(); ++i) {
        // A step of zero or below, or stops out of any line's reach, give the default grid.
        usable = points[i] > 0 && points[i] * pixelsPerPoint <= kMaxTabStopPixels &&
                 (i == 0 || points[i] > points[i - 1]);
    }
    if (usable) {
        // Past the last requested stop, tabs go on at the same step.
        const double step = points.size() >= 2 ? points.back() - points[points.size() - 2] : points.back();
        for (size_t i = 0; i < kMaxTabStops; ++i) {
            const double p = i < points.size() ? points[i] : points.back() + step * double(i + 1 - points.size());
            const double px = std::round(p * pixelsPerPoint);
            if (px > kMaxTabStopPixels) break;
            m_tabStopPixels.push_back(static_cast<int>(px));
        }
    }
    // Lines get their stops as they are shown (see applyTabStopsToVisibleLines); only a
    // return to the default grid has to visit every line.
    if (m_tabStopPixels.empty()) {
        const long lines = SendScintilla(SCI_GETLINECOUNT);
        for (long line = 0; line < lines; ++line) SendScintilla(SCI_CLEARTABSTOPS, static_cast<unsigned long>(line));
    }
    applyTabStopsToVisibleLines();
    relayOut();
}

void ScintillaEdit::relayOut() {
    // Scintilla keeps a line's layout across a change of its stops; only a change of the
    // style data (the tab width counts as one) lays the lines out and wraps them again.
    SendScintilla(SCI_SETTABWIDTH, static_cast<unsigned long>(SendScintilla(SCI_GETTABWIDTH)));
}

bool ScintillaEdit::lineHasTab(long line) const {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long length = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)) - start;
    if (length <= 0) return false;
    const auto* text = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length));
    return text && std::memchr(text, '\t', static_cast<size_t>(length));
}

int ScintillaEdit::tabStopPixels(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabStopPixels.size()) ? m_tabStopPixels[index] : 0;
}

bool ScintillaEdit::applyTabStopsToVisibleLines() {
    if (m_tabStopPixels.empty()) return false;
    long lines = SendScintilla(SCI_GETLINECOUNT);
    long first = SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE));
    long last = std::min(lines - 1, first + SendScintilla(SCI_LINESONSCREEN) + 1);
    bool moved = false;
    for (long line = first; line <= last; ++line) {
        auto l = static_cast<unsigned long>(line);
        if (SendScintilla(SCI_GETNEXTTABSTOP, l, 0L) == m_tabStopPixels.front()) continue;
        SendScintilla(SCI_CLEARTABSTOPS, l);
        for (int px : m_tabStopPixels) SendScintilla(SCI_ADDTABSTOP, l, static_cast<long>(px));
        moved = moved || lineHasTab(line);
    }
    return moved;
}

void ScintillaEdit::onUpdateUi(int updated) {
    if (m_firstUpdate) {
        m_firstUpdate = false;
        // The control reports its own creation as a change at its first paint: an empty
        // text that was never edited has neither changed nor moved its selection.
        if (SendScintilla(SCI_GETLENGTH) == 0 && !SendScintilla(SCI_CANUNDO) && SendScintilla(SCI_GETCURRENTPOS) == 0 &&
            SendScintilla(SCI_GETANCHOR) == 0)
            updated &= ~(SC_UPDATE_CONTENT | SC_UPDATE_SELECTION);
    }
    // A line may have been laid out (to wrap it, or to place the caret) before it came
    // into view and got its stops.
    if (applyTabStopsToVisibleLines()) relayOut();
    if (updated & SC_UPDATE_CONTENT) emit contentChanged();
    if (updated & SC_UPDATE_SELECTION) emit selectionMoved();
}

void ScintillaEdit::setEditFont(const EditFont& font) {
    m_font = font;
    applyEditFont();
}

void ScintillaEdit::applyEditFont() {
    // Setting a style lays out every line shown again (a very long line whole), and the
    // window applies the font each time it becomes active: skip it when nothing changes.
    if (m_appliedFont == m_font) return;
    m_appliedFont = m_font;
    QByteArray name = m_font.name.toUtf8();
    SendScintilla(SCI_STYLESETFONT, static_cast<uintptr_t>(STYLE_DEFAULT), name.constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, static_cast<unsigned long>(STYLE_DEFAULT),
                  static_cast<long>(std::lround(m_font.pointSize * 100)));
    SendScintilla(SCI_STYLESETBOLD, static_cast<unsigned long>(STYLE_DEFAULT), static_cast<long>(m_font.bold));
    SendScintilla(SCI_STYLESETCHARACTERSET, static_cast<unsigned long>(STYLE_DEFAULT),
                  static_cast<long>(m_font.charSet));
    SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(STYLE_DEFAULT), QColor(Qt::black));
    SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), QColor(Qt::white));
    SendScintilla(SCI_STYLECLEARALL);
    if (!m_tabStopPoints.empty()) setTabStops(m_tabStopPoints);
}

void ScintillaEdit::deleteSelection() {
    SendScintilla(SCI_CLEAR);
}

QString ScintillaEdit::keepInCodePage(const QString& text, qsizetype* replaced) const {
    *replaced = 0;
    return cp1250::keepIn(text, replaced);
}

void ScintillaEdit::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    qsizetype replaced = 0;
    QString text = keepInCodePage(data->text(), &replaced);
    insertUtf8AtSelection(text.toStdString());
    if (replaced) emit charactersReplaced(replaced);
}

QByteArray ScintillaEdit::fromMimeData(const QMimeData* source, bool& rectangular) const {
    QByteArray utf8 = QsciScintilla::fromMimeData(source, rectangular);
    qsizetype replaced = 0;
    QString text = keepInCodePage(QString::fromUtf8(utf8), &replaced);
    if (replaced) {
        auto* self = const_cast<ScintillaEdit*>(this);
        QMetaObject::invokeMethod(self, [self, replaced] { emit self->charactersReplaced(replaced); },
                                  Qt::QueuedConnection);
    }
    return text.toUtf8();
}

void ScintillaEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    bool foreign = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && !isCodePageCharacter(c); });
    if (!foreign) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    qsizetype replaced = 0;
    QKeyEvent kept(event->type(), event->key(), event->modifiers(), keepInCodePage(text, &replaced),
                   event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QApplication::beep();
    QsciScintilla::keyPressEvent(&kept);
    event->setAccepted(kept.isAccepted());
}

void ScintillaEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->ignore();
}

void ScintillaEdit::inputMethodEvent(QInputMethodEvent* event) {
    qsizetype replaced = 0;
    QString commit = keepInCodePage(event->commitString(), &replaced);
    if (replaced == 0) {
        QsciScintilla::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QApplication::beep();
    QsciScintilla::inputMethodEvent(&kept);
}

LineEnd ScintillaEdit::lineEnd() const {
    switch (SendScintilla(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF: return LineEnd::CrLf;
    case SC_EOL_CR: return LineEnd::Cr;
    default: return LineEnd::Lf;
    }
}

void ScintillaEdit::clearUndoHistory() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

QRect ScintillaEdit::selectionRect() const {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    auto point = [this](long position) {
        return QPoint(static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, position)),
                      static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, position)));
    };
    const int lineHeight = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    const QPoint a = point(start), b = point(end);
    QRect rect(QPoint(std::min(a.x(), b.x()), a.y()), QPoint(std::max(a.x(), b.x()), b.y() + lineHeight - 1));
    if (b.y() > a.y()) rect.setLeft(0), rect.setRight(viewport()->width());
    return rect;
}

void ScintillaEdit::releaseKeys(const std::vector<int>& keys) {
    for (QsciCommand* command : standardCommands()->commands()) {
        for (int key : keys) {
            if (command->key() == key) command->setKey(0);
            if (command->alternateKey() == key) command->setAlternateKey(0);
        }
    }
}

int32_t ScintillaEdit::caretPosition() const {
    return characterPosition(SendScintilla(SCI_GETCURRENTPOS));
}

int32_t ScintillaEdit::anchorPosition() const {
    return characterPosition(SendScintilla(SCI_GETANCHOR));
}

void ScintillaEdit::setAnchorAndCaret(int32_t anchor, int32_t caret) {
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(bytePosition(anchor)), bytePosition(caret));
}

ScintillaEdit::CharacterRange ScintillaEdit::lineRange(int32_t character) const {
    ensureCharacterIndex();
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(std::max<int32_t>(character, 0)),
                                    static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    auto lineStart = [this](long l) {
        return static_cast<int32_t>(SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(l),
                                                  static_cast<long>(SC_LINECHARACTERINDEX_UTF32)));
    };
    const bool last = line + 1 >= SendScintilla(SCI_GETLINECOUNT);
    return CharacterRange{lineStart(line), last ? textLength() : lineStart(line + 1)};
}

QString ScintillaEdit::unicodeText(int32_t start, int32_t end) const {
    const long from = bytePosition(start);
    const long to = bytePosition(std::max(start, end));
    if (to <= from) return QString();
    const auto* utf8 = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    return QString::fromUtf8(utf8, to - from);
}

QRect ScintillaEdit::characterRect(int32_t character) const {
    const long pos = bytePosition(character);
    const long next = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    const int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
    const int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    int width = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, next)) - x;
    if (width <= 0 || SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(next)) != line)
        width = static_cast<int>(SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), " "));
    return QRect(x, y, width, height);
}

int32_t ScintillaEdit::characterAt(const QPoint& viewportPoint) const {
    const long pos = SendScintilla(SCI_CHARPOSITIONFROMPOINTCLOSE, static_cast<unsigned long>(viewportPoint.x()),
                                   static_cast<long>(viewportPoint.y()));
    return pos < 0 ? -1 : characterPosition(pos);
}

void* ScintillaEdit::documentHandle() const {
    return SendScintillaPtrResult(SCI_GETDOCPOINTER);
}

}  // namespace kiv
