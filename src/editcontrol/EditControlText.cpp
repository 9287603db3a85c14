#include "editcontrol/EditControl.h"

#include "codepage/Cp1250.h"
#include "editcontrol/ScintillaEdit.h"

#include <algorithm>
#include <memory>

namespace kiv {

std::string EditControl::textBytes() const {
    long length = m_sci->SendScintilla(Sci::SCI_GETLENGTH);
    const char* utf8 = static_cast<const char*>(m_sci->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return cp1250::fromUtf8(std::string_view(utf8, static_cast<size_t>(length)));
}

std::string EditControl::selTextBytes() const {
    long start = m_sci->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    long end = m_sci->SendScintilla(Sci::SCI_GETSELECTIONEND);
    std::string utf8(static_cast<size_t>(end - start), '\0');
    if (end > start) m_sci->SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, utf8.data());
    return cp1250::fromUtf8(utf8);
}

void EditControl::writeText(ByteSink& writer) const {
    long length = m_sci->SendScintilla(Sci::SCI_GETLENGTH);
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    size_t done = 0;
    while (done < static_cast<size_t>(length)) {
        // Asked again for each piece: the writer may run events (a save's progress), and
        // the text's storage may move meanwhile even though the text stays the same.
        const char* utf8 = static_cast<const char*>(m_sci->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
        size_t n = std::min(kChunk, static_cast<size_t>(length) - done);
        if (done + n < static_cast<size_t>(length)) n = cp1250::wholeCharacters(utf8 + done, n);
        size_t bytes = cp1250::fromUtf8(utf8 + done, n, chunk.get());
        writer.write(chunk.get(), bytes);
        done += n;
    }
}

void EditControl::replaceSel(const std::string& text) {
    m_sci->insertUtf8AtSelection(cp1250::toUtf8(text));
}

void EditControl::replaceRange(int32_t start, int32_t length, const std::string& text) {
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

void EditControl::replaceRanges(const std::vector<CharacterRange>& ranges, const std::string& with) {
    if (ranges.empty()) return;
    const std::string withUtf8 = cp1250::toUtf8(with);
    // Each range's place is walked to from the one before, so that many replacements in
    // one long line cost one pass over it.
    const long first = bytePosition(ranges.front().start);
    const char* text = static_cast<const char*>(m_sci->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    std::string out;
    const long span = std::min<long>(m_sci->SendScintilla(Sci::SCI_GETLENGTH) - first,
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

void EditControl::replaceBytes(long from, long to, const char* utf8, size_t size) {
    m_sci->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    m_sci->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    m_sci->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(size), utf8);
    m_sci->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                         static_cast<unsigned long>(m_sci->SendScintilla(Sci::SCI_GETTARGETEND)));
    m_sci->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

void EditControl::deleteSelection() {
    m_sci->SendScintilla(Sci::SCI_CLEAR);
}

}  // namespace kiv
