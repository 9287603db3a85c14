// The edit control lays a very long line out again only from a change on: a long line
// edited every way must stand as a fresh layout of the same text.
#include "editcontrol/EditControlForTests.h"
#include "ShownPlaces.h"
#include "ControlText.h"
#include "TempDir.h"

#include <QTest>

#include <array>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::loadText;
using test::savedText;
using test::TempDir;

using test::kProgramFont;
using test::placesOf;
using test::prepare;
using test::settle;

// A very long line is laid out again only from its first change on; after every kind of
// change it must stand exactly as a fresh layout of the same text.
TEST(TextMeasure, AnEditedLongLineLaysOutAsIfLoadedAfresh) {
    TempDir dir;
    const char* words[] = {"riadok ", "slovo ", "\x9a\x9d" "astn\xfd ", "text ", "ktor\xfd ", "na "};
    std::string line;
    for (int i = 0; line.size() < 300'000; ++i) line += words[(i * 7 + i / 3) % 6];
    EditControl edit;
    prepare(edit);
    loadText(edit, line);
    settle();
    placesOf(edit, 4001);

    struct Edit { long at; long remove; std::string insert; };
    const Edit edits[] = {
        {0, 0, "x"},                   // typed at the start
        {0, 1, ""},                    // and deleted again
        {0, 0, " "},                   // a new break opportunity at the start
        {1000, 0, "nesmierne-dlhe-slovo-bez-medzier "},  // pushes words into the next sub-lines
        {150'000, 50, ""},             // a cut in the middle
        {200'000, 1, "\xc5\xa1"},      // one byte becomes a two-byte character
        {250'000, 0, "\t"},            // a tab, whose width depends on where it stands
        {240'000, 0, "y"},             // typed before that tab
        {-1, 0, "koniec"},             // typed at the end
        {-7, 6, ""},                   // deleted at the end
        {100'000, 0, "\r\n"},          // the line split in two
    };
    for (const Edit& e : edits) {
        // Edits at character boundaries: the text is UTF-8 inside the control.
        const long length = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        long at = e.at < 0 ? length + 1 + e.at : e.at;
        at = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, at + 1UL);
        const long end = e.remove ? scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE,
                                                       static_cast<unsigned long>(at), e.remove) : at;
        scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(at), end);
        scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(e.insert.size()),
                           e.insert.c_str());
        settle();
        const auto edited = placesOf(edit, 997);

        EditControl fresh;
        prepare(fresh);
        loadText(fresh, edit.textBytes());
        settle();
        const auto expected = placesOf(fresh, 997);
        EXPECT_EQ(edited.size(), expected.size());
        for (size_t i = 0; i < std::min(edited.size(), expected.size()); ++i) {
            if (edited[i] != expected[i]) {
                ADD_FAILURE() << "after the edit at " << e.at << ": sample " << i << " shown at line " << edited[i][0]
                              << " x " << edited[i][1] << " y " << edited[i][2] << ", afresh at line " << expected[i][0]
                              << " x " << expected[i][1] << " y " << expected[i][2];
                break;
            }
        }
    }
}

}  // namespace
}  // namespace kiv
