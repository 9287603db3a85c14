#pragma once
// The edit control as the program shows text, for tests of where its characters stand.
#include "editcontrol/EditControlForTests.h"

#include <QTest>

#include <array>
#include <vector>

namespace kiv::test {

inline const EditFont kProgramFont{QStringLiteral("Tahoma"), 9.75, true, 238};

// A control in the program's font, wrapping or not, at the given width.
inline void prepare(EditControl& edit, bool wrap = true, int width = 500) {
    edit.setEditFont(kProgramFont);
    edit.applyEditFont();
    edit.setWordWrap(wrap);
    edit.resize(width, 300);
    edit.show();
}

// Where each sampled place of the text is shown: its line, x, and y below its line's start.
inline std::vector<std::array<long, 3>> placesOf(EditControl& edit, long step) {
    std::vector<std::array<long, 3>> places;
    const long length = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long pos = 0; pos <= length; pos += step) {
        pos = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, pos + 1UL);  // a character boundary
        const long line = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
        const long start = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long x0 = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, start);
        const long y0 = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, start);
        places.push_back({line, scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos) - x0,
                          scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos) - y0});
    }
    return places;
}

// Lets the control wrap in its idle time, as it does between keystrokes.
inline void settle() {
    for (int i = 0; i < 20; ++i) QTest::qWait(5);
}

}  // namespace kiv::test
