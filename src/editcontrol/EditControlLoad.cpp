#include "editcontrol/EditControl.h"

#include "editcontrol/ScintillaEdit.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace kiv {

TextLoad::TextLoad(EditControl& edit, int64_t utf8Size) : m_edit(edit), m_utf8Size(utf8Size) {}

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

void EditControl::prepareDocument() {
    // Without modification events QScintilla's per-edit accessibility walk never runs;
    // changes are seen through SCN_UPDATEUI, the modified flag through the save point.
    m_sci->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L);
    m_sci->SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<long>(Sci::SC_CP_UTF8));
    m_characterIndex = false;
}

void EditControl::beginLoad(int64_t utf8Size) {
    m_load = std::make_unique<Loading>();
    m_load->capacity = utf8Size;
    m_load->oldDoc = m_sci->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
    m_sci->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, m_load->oldDoc);
    // Wrapping while text streams in re-lays out the growing text again and again;
    // with wrap off during the load, the lines are wrapped once, as they are shown.
    m_load->wrap = m_sci->wrapMode();
    if (m_load->wrap != QsciScintilla::WrapNone)
        m_sci->SendScintilla(Sci::SCI_SETWRAPMODE, static_cast<long>(Sci::SC_WRAP_NONE));
    // The window keeps showing what it showed until the text is in: a paint in between (the
    // progress box runs events) would draw the half-loaded text and give its lines tab
    // stops, which every line appended after them would then carry along.
    m_load->updates = m_sci->updatesEnabled();
    m_sci->setUpdatesEnabled(false);
    startLoadedDocument();
}

void EditControl::startLoadedDocument() {
    m_load->prefault.stop();  // before the document it works on goes away
    // Room to type and paste into afterwards without the whole text moving at once.
    const int64_t size = m_load->capacity;
    const int64_t capacity = size + size / 64 + (1 << 20);
    auto* doc = reinterpret_cast<void*>(m_sci->SendScintilla(Sci::SCI_CREATEDOCUMENT,
                                                             static_cast<unsigned long>(capacity),
                                                             static_cast<long>(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
    m_sci->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, doc);
    m_sci->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, doc);
    prepareDocument();
    m_sci->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
    m_load->conversion.drop();
    // The empty document's text pointer is the start of its room.
    m_load->room = static_cast<size_t>(capacity);
    m_load->prefault.start(reinterpret_cast<char*>(m_sci->SendScintilla(Sci::SCI_GETCHARACTERPOINTER)),
                           m_load->room);
}

void EditControl::appendLoad(const char* text, size_t n) {
    // The component takes each piece while the next one is converted.
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(LoadConversion::kPiece, n - done);
        appendUtf8(m_load->conversion.put(text + done, piece));
        done += piece;
    }
}

void EditControl::appendUtf8(std::string_view utf8) {
    if (utf8.empty()) return;
    const size_t filled = static_cast<size_t>(m_sci->SendScintilla(Sci::SCI_GETLENGTH)) + utf8.size();
    // A text bigger than its estimate moves to a bigger room, which nobody makes ahead: the
    // prefault stops before the old room goes.
    if (filled >= m_load->room) m_load->prefault.stop();
    m_sci->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
    m_load->prefault.filled(filled);
}

void EditControl::restartLoad() {
    startLoadedDocument();
}

void EditControl::abandonLoad() {
    if (!m_load) return;
    m_load->prefault.stop();
    m_sci->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, m_load->oldDoc);
    m_sci->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_load->oldDoc);
    applyWrapMode(m_load->wrap);
    m_sci->setUpdatesEnabled(m_load->updates);
    m_load.reset();
}

void EditControl::commitLoad() {
    appendUtf8(m_load->conversion.finish());
    m_load->prefault.stop();
    m_sci->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_load->oldDoc);
    // The view keeps no data per line until a line first takes two rows; that first time it
    // builds it for every line at once (seconds for a big file), which would stall a
    // keystroke later. Folding line 0 and unfolding it builds it now, as part of the load.
    m_sci->SendScintilla(Sci::SCI_SETFOLDEXPANDED, 0UL, 0L);
    m_sci->SendScintilla(Sci::SCI_SETFOLDEXPANDED, 0UL, 1L);
    if (m_load->wrap != QsciScintilla::WrapNone) showVerticalBarIfSurelyNeeded();
    applyWrapMode(m_load->wrap);
    // Enter inserts the line end the file uses most (LF when it has none).
    const LineEndCount::Kind most = m_load->conversion.lineEnds().most();
    const long eol = most == LineEndCount::Kind::CrLf ? Sci::SC_EOL_CRLF
                     : most == LineEndCount::Kind::Cr ? Sci::SC_EOL_CR
                                                      : Sci::SC_EOL_LF;
    m_sci->setUpdatesEnabled(m_load->updates);
    m_load.reset();
    m_sci->SendScintilla(Sci::SCI_SETEOLMODE, eol);
    m_sci->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
    m_sci->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    m_sci->SendScintilla(Sci::SCI_SETSAVEPOINT);
    m_sci->SendScintilla(Sci::SCI_SETEMPTYSELECTION, 0UL);
    showFromTheStart();
    applyTabStopsToVisibleLines();
    emit documentReplaced();
    emit contentChanged();
}

void EditControl::showVerticalBarIfSurelyNeeded() {
    // A text that surely takes more rows than the window shows gets its scroll bar before
    // it is wrapped: the bar coming afterwards would narrow the text and make the wrap (a
    // very long line's whole layout) run again. Every character is at least a pixel wide
    // and at most three bytes long.
    const long width = viewport()->width();
    if (width <= 0 || m_sci->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ||
        m_sci->verticalScrollBar()->maximum() > 0)
        return;
    const long rows = std::max(m_sci->SendScintilla(Sci::SCI_GETLINECOUNT), m_sci->SendScintilla(Sci::SCI_GETLENGTH) / 3 / width);
    const long shown = m_sci->SendScintilla(Sci::SCI_LINESONSCREEN);
    if (rows > shown) m_sci->verticalScrollBar()->setMaximum(static_cast<int>(std::min<long>(rows - shown, INT_MAX)));
}

void EditControl::showFromTheStart() {
    // The new document keeps the view's scroll position otherwise. Scrolling, unlike moving
    // the caret into view, lays out no line.
    m_sci->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 0UL);
    m_sci->SendScintilla(Sci::SCI_SETXOFFSET, 0UL);
}

void EditControl::clearAll() {
    auto* doc = reinterpret_cast<void*>(
        m_sci->SendScintilla(Sci::SCI_CREATEDOCUMENT, 0UL, static_cast<long>(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
    m_sci->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, doc);
    m_sci->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, doc);
    prepareDocument();
    m_sci->SendScintilla(Sci::SCI_SETEOLMODE, static_cast<long>(Sci::SC_EOL_LF));
    showFromTheStart();
    emit documentReplaced();
    emit contentChanged();
    emit selectionMoved();
}

}  // namespace kiv
