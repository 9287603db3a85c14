#include "editcontrol/EditControl.h"

#include "editcontrol/ScintillaEdit.h"

#include <cmath>

namespace kiv {

void EditControl::setWordWrap(bool on) {
    applyWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
}

void EditControl::applyWrapMode(int mode) {
    m_sci->setWrapMode(static_cast<QsciScintilla::WrapMode>(mode));
    // QsciScintilla keeps the layout of every line of the document while wrapping: memory
    // in proportion to the text and a walk over all of it on every change. Measuring is
    // cheap enough to lay out again what is shown.
    m_sci->SendScintilla(Sci::SCI_SETLAYOUTCACHE, static_cast<long>(Sci::SC_CACHE_PAGE));
}

void EditControl::setScrollBars(bool horizontal, bool vertical) {
    m_sci->SendScintilla(Sci::SCI_SETHSCROLLBAR, static_cast<long>(horizontal));
    m_sci->SendScintilla(Sci::SCI_SETVSCROLLBAR, static_cast<long>(vertical));
}

void EditControl::setFrameShape(QFrame::Shape shape) {
    m_sci->setFrameShape(shape);
}

void EditControl::setEditFont(const EditFont& font) {
    m_font = font;
    applyEditFont();
}

void EditControl::applyEditFont() {
    // Setting a style lays out every line shown again (a very long line whole), and the
    // window applies the font each time it becomes active: skip it when nothing changes.
    if (m_appliedFont == m_font) return;
    m_appliedFont = m_font;
    const auto style = static_cast<unsigned long>(Sci::STYLE_DEFAULT);
    QByteArray name = m_font.name.toUtf8();
    m_sci->SendScintilla(Sci::SCI_STYLESETFONT, static_cast<uintptr_t>(style), name.constData());
    m_sci->SendScintilla(Sci::SCI_STYLESETSIZEFRACTIONAL, style, static_cast<long>(std::lround(m_font.pointSize * 100)));
    m_sci->SendScintilla(Sci::SCI_STYLESETBOLD, style, static_cast<long>(m_font.bold));
    m_sci->SendScintilla(Sci::SCI_STYLESETCHARACTERSET, style, static_cast<long>(m_font.charSet));
    m_sci->SendScintilla(Sci::SCI_STYLESETFORE, style, QColor(Qt::black));
    m_sci->SendScintilla(Sci::SCI_STYLESETBACK, style, QColor(Qt::white));
    m_sci->SendScintilla(Sci::SCI_STYLECLEARALL);
    if (!m_tabStopPoints.empty()) setTabStops(m_tabStopPoints);
}

}  // namespace kiv
