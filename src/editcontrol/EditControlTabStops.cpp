#include "editcontrol/EditControl.h"

#include "editcontrol/ScintillaEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiv {
namespace {

constexpr double kMaxTabStopPixels = 1 << 16;
constexpr size_t kMaxTabStops = 1024;

}  // namespace

void EditControl::setTabStops(const std::vector<int>& points) {
    m_tabStopPoints = points;
    m_tabStopPixels.clear();
    const double pixelsPerPoint = (m_sci->logicalDpiX() > 0 ? m_sci->logicalDpiX() : 96) / 72.0;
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
        const long lines = m_sci->SendScintilla(Sci::SCI_GETLINECOUNT);
        for (long line = 0; line < lines; ++line)
            m_sci->SendScintilla(Sci::SCI_CLEARTABSTOPS, static_cast<unsigned long>(line));
    }
    applyTabStopsToVisibleLines();
    relayOut();
}

void EditControl::relayOut() {
    // Scintilla keeps a line's layout across a change of its stops; only a change of the
    // style data (the tab width counts as one) lays the lines out and wraps them again.
    m_sci->SendScintilla(Sci::SCI_SETTABWIDTH, static_cast<unsigned long>(m_sci->SendScintilla(Sci::SCI_GETTABWIDTH)));
}

bool EditControl::lineHasTab(long line) const {
    const long start = m_sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long length = m_sci->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)) - start;
    if (length <= 0) return false;
    const char* text = textAt(start, static_cast<size_t>(length));
    return text && std::memchr(text, '\t', static_cast<size_t>(length));
}

bool EditControl::applyTabStopsToVisibleLines() {
    if (m_tabStopPixels.empty()) return false;
    long lines = m_sci->SendScintilla(Sci::SCI_GETLINECOUNT);
    long first = m_sci->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, m_sci->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
    long last = std::min(lines - 1, first + m_sci->SendScintilla(Sci::SCI_LINESONSCREEN) + 1);
    bool moved = false;
    for (long line = first; line <= last; ++line) {
        auto l = static_cast<unsigned long>(line);
        if (m_sci->SendScintilla(Sci::SCI_GETNEXTTABSTOP, l, 0L) == m_tabStopPixels.front()) continue;
        m_sci->SendScintilla(Sci::SCI_CLEARTABSTOPS, l);
        for (int px : m_tabStopPixels) m_sci->SendScintilla(Sci::SCI_ADDTABSTOP, l, static_cast<long>(px));
        moved = moved || lineHasTab(line);
    }
    return moved;
}

}  // namespace kiv
