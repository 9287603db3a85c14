/*
 * Reaches past the control's interface: scintillaForTests() hands out the component itself, and
 * the functions built on it read or change its live state, while the tab stop functions read the
 * vectors the control keeps.
 */
#include "editcontrol/EditControlForTests.h"

#include "codepage/Cp1250.h"
#include "editcontrol/ScintillaEdit.h"

namespace kiv {

QsciScintilla& scintillaForTests(EditControl& edit) {
    return *edit.m_sci;
}

void setTextBytes(EditControl& edit, const std::string& text) {
    QsciScintilla& sci = scintillaForTests(edit);
    std::string utf8 = cp1250::toUtf8(text);
    // The target is a range apart from the selection, so replacing it does not place the caret;
    // the last call does that. The size goes along with the bytes, so a zero byte in the text does
    // not end it.
    sci.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0UL, sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    sci.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), utf8.data());
    sci.SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0UL);
}

void clearUndoHistory(EditControl& edit) {
    scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

LineEnd lineEnd(EditControl& edit) {
    switch (scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETEOLMODE)) {
    case QsciScintillaBase::SC_EOL_CRLF: return LineEnd::CrLf;
    case QsciScintillaBase::SC_EOL_CR: return LineEnd::Cr;
    default: return LineEnd::Lf;
    }
}

bool wordWrap(EditControl& edit) {
    return scintillaForTests(edit).wrapMode() != QsciScintilla::WrapNone;
}

bool horizontalScrollBarOn(EditControl& edit) {
    return scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETHSCROLLBAR) != 0;
}

const std::vector<int>& tabStops(const EditControl& edit) {
    return edit.m_tabStopPoints;
}

int tabStopPixels(const EditControl& edit, int index) {
    const std::vector<int>& pixels = edit.m_tabStopPixels;
    // A negative index gives 0 too: with two stops, 0 and 1 are read, -1 and 2 are not.
    return index >= 0 && index < static_cast<int>(pixels.size()) ? pixels[index] : 0;
}

}  // namespace kiv
