/*
 * Turns places in the text into rectangles in the viewport's coordinates, and a point back into a
 * character. The component answers for its own byte positions, so character offsets pass through
 * bytePosition() on the way in and characterPosition() on the way out. Nothing is remembered
 * between calls: a rectangle holds only until the text is scrolled, changed or laid out again.
 */
#include "editcontrol/EditControl.h"

#include "editcontrol/ScintillaEdit.h"

#include <algorithm>

namespace kiv {

QWidget* EditControl::viewport() const {
    return m_sci->viewport();
}

QRect EditControl::selectionRect() const {
    const long start = m_sci->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = m_sci->SendScintilla(Sci::SCI_GETSELECTIONEND);
    auto point = [this](long position) {
        return QPoint(static_cast<int>(m_sci->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position)),
                      static_cast<int>(m_sci->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position)));
    };
    const int lineHeight = static_cast<int>(m_sci->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
    const QPoint a = point(start), b = point(end);
    // A QRect made of two corners includes both, hence the 1 taken off: a row at y 40 that is 16
    // high ends at 55.
    QRect rect(QPoint(std::min(a.x(), b.x()), a.y()), QPoint(std::max(a.x(), b.x()), b.y() + lineHeight - 1));
    if (b.y() > a.y()) rect.setLeft(0), rect.setRight(viewport()->width());
    return rect;
}

QRect EditControl::characterRect(int32_t character) const {
    const long pos = bytePosition(character);
    const long next = m_sci->SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
    const long line = m_sci->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    const int x = static_cast<int>(m_sci->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(m_sci->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int height = static_cast<int>(m_sci->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    int width = static_cast<int>(m_sci->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, next)) - x;
    // The next position gives no usable width at a line break (it is on another line), at the end
    // of the text (it is the same position) or at the end of a wrapped row: from x 300 to x 0
    // makes -300. A space's width stands in.
    if (width <= 0 || m_sci->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(next)) != line)
        width = static_cast<int>(
            m_sci->SendScintilla(Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), " "));
    return QRect(x, y, width, height);
}

int32_t EditControl::characterAt(const QPoint& viewportPoint) const {
    const long pos = m_sci->SendScintilla(Sci::SCI_CHARPOSITIONFROMPOINTCLOSE,
                                          static_cast<unsigned long>(viewportPoint.x()),
                                          static_cast<long>(viewportPoint.y()));
    // A miss must be caught here, since characterPosition() turns a negative position into 0, the
    // first character.
    return pos < 0 ? -1 : characterPosition(pos);
}

}  // namespace kiv
