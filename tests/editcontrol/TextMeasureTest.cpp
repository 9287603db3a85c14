// The edit control measures text by adding up the advances of single characters. These
// tests hold it to the places where Qt's own text layout puts the same characters.
#include "codepage/Cp1250.h"
#include "editcontrol/EditControlForTests.h"
#include "ShownPlaces.h"
#include "ControlText.h"
#include "TempDir.h"

#include <QTest>
#include <QTextLayout>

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

// Every Windows-1250 character that has a shape of its own.
std::string printableCodePage() {
    std::string text;
    for (int b = 0x20; b <= 0xFF; ++b) {
        char32_t ch = cp1250::toUnicode(static_cast<unsigned char>(b));
        if (b == 0x7F || b == 0xAD || (ch >= 0x80 && ch < 0xA0)) continue;
        text += static_cast<char>(b);
    }
    return text;
}

QString toQString(const std::string& bytes) {
    QString text;
    for (unsigned char b : bytes) text += QString::fromUcs4(std::u32string(1, cp1250::toUnicode(b)).data(), 1);
    return text;
}

QFont shownFont() {
    QFont font(kProgramFont.name);
    font.setPointSizeF(kProgramFont.pointSize);
    font.setBold(kProgramFont.bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    return font;
}

// Qt's layout of one line of text: x of the place before each character.
std::vector<double> qtPlaces(const QString& text, QPaintDevice* device) {
    QTextLayout layout(text, shownFont(), device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<double> places;
    for (int i = 0; i <= text.size(); ++i) places.push_back(line.cursorToX(i));
    return places;
}

long xOfCharacter(EditControl& edit, long character) {
    long byte = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL, character);
    if (byte == 0 && character > 0) byte = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, byte);
}

TEST(TextMeasure, EveryCharacterStandsWhereQtLaysItOut) {
    TempDir dir;
    const std::string text = printableCodePage();
    EditControl edit;
    prepare(edit, false, 4000);
    loadText(edit, text);
    const std::vector<double> expected = qtPlaces(toQString(text), edit.viewport());
    const long x0 = xOfCharacter(edit, 0);
    for (size_t i = 0; i <= text.size(); ++i)
        EXPECT_NEAR(xOfCharacter(edit, static_cast<long>(i)) - x0, expected[i], 1.0) << "before character " << i;
}

// Far into a very long line the places are tens of millions of pixels from its start,
// beyond what single precision keeps to the pixel.
TEST(TextMeasure, CharactersFarIntoAVeryLongLineKeepTheirPlaces) {
    TempDir dir;
    const std::string word = "\x9a\x9d" "ava";  // "šťava" in Windows-1250
    std::string line;
    for (int i = 0; i < 1'000'000; ++i) line += word + " ";
    EditControl edit;
    prepare(edit, true, 600);
    loadText(edit, line);
    const std::vector<double> places = qtPlaces(toQString(word), edit.viewport());
    const long start = static_cast<long>(line.size()) - 6;
    const long x0 = xOfCharacter(edit, start);
    for (long i = 1; i <= 5; ++i) EXPECT_NEAR(xOfCharacter(edit, start + i) - x0, places[i], 1.0) << "character " << i;
}


// A long line is measured a block at a time. A run that ends with a tab starts at a tab
// stop, so every copy of it must show its characters at the same places, wherever the
// blocks cut it: through a two-byte character, a control character or a tab.
TEST(TextMeasure, EveryCopyOfARunInALongLineStandsAlike) {
    TempDir dir;
    const std::string run = "slovo\x01\x9a\x9d" "ava\t";  // 14 bytes inside the control
    const long runBytes = 14;
    const long starts[] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14};
    std::string line;
    while (line.size() < 200'000) line += run;
    EditControl edit;
    prepare(edit, false);
    loadText(edit, line);
    auto x = [&](long pos) {
        return scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos);
    };
    const long reference = 100 * runBytes;
    std::vector<long> expected;
    for (long at : starts) expected.push_back(x(reference + at) - x(reference));
    const long copies = static_cast<long>(line.size() / run.size());
    for (long copy = 101; copy < copies; ++copy) {
        const long from = copy * runBytes;
        for (size_t i = 0; i < expected.size(); ++i) {
            const long shown = x(from + starts[i]) - x(from);
            if (std::abs(shown - expected[i]) > 1) {
                ADD_FAILURE() << "copy " << copy << " byte " << starts[i] << " at " << shown << ", expected " << expected[i];
                return;
            }
        }
    }
}

// Wrapping a big file skips the layout of lines whose characters surely fit; each line
// must still take as many sub-lines as its own layout gives it.
TEST(TextMeasure, LinesAroundTheWrapWidthTakeTheSubLinesTheirLayoutGives) {
    TempDir dir;
    std::string text;
    for (int n = 20; n < 80; ++n) text += std::string(n, n % 2 ? 'a' : 'W') + "\r\n";
    for (int n = 20; n < 80; ++n) text += std::string(n / 2, '\x9a') + " " + std::string(n / 2, 'o') + "\n";
    // Characters of three bytes: the quotes and dashes of Slovak text, the euro sign.
    for (int n = 20; n < 80; ++n) text += "\x84" + std::string(n / 2, 'e') + "\x93 \x96 " + std::string(n / 3, '\x80') + "\n";
    EditControl edit;
    prepare(edit, true, 300);
    loadText(edit, text);
    settle();
    const long lines = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    int wrapped = 0;
    for (long line = 0; line + 1 < lines; ++line) {
        const long start = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long end = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const bool laidOutOnOneSubLine = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, end) ==
                                         scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, start);
        // The display lines the wrap gave it (SCI_WRAPCOUNT would lay the line out itself).
        const long subLines = scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line + 1UL) -
                              scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
        EXPECT_EQ(subLines == 1, laidOutOnOneSubLine) << "line " << line << " takes " << subLines << " sub-lines";
        wrapped += subLines > 1;
    }
    EXPECT_GT(wrapped, 10);  // the cases straddle the wrap width
    EXPECT_LT(wrapped, lines - 10);
}

// The window may change its width while a file streams in (the progress box runs events,
// a user drags the window's edge): the text shows wrapped for the width it has at the end,
// exactly as a file loaded at that width.
TEST(TextMeasure, ALoadWhoseWindowWidthChangesWrapsForTheLastWidth) {
    TempDir dir;
    std::string text;
    for (int n = 0; n < 400; ++n) text += std::string(10 + n % 90, n % 3 ? 'a' : 'W') + " \x9a\x9d\r\n";
    std::string line;
    for (int i = 0; line.size() < 200'000; ++i) line += i % 5 ? "slovo " : "\x9e" "iak ";
    text += line;
    EditControl edit;
    prepare(edit, true, 600);
    {
        TextLoad load(edit, static_cast<int64_t>(text.size()) * 2);
        const size_t half = text.size() / 2;
        load.add(text.data(), half);
        edit.resize(330, 300);
        QTest::qWait(10);
        load.add(text.data() + half, text.size() - half);
        load.commit();
    }
    settle();
    EditControl fresh;
    prepare(fresh, true, 330);
    loadText(fresh, text);
    settle();
    EXPECT_EQ(placesOf(edit, 501), placesOf(fresh, 501));
}

// Control characters show as boxes with their names ("SOH", "HOP"), of one byte in the
// control or of two, in a short line and far into a long one alike.
TEST(TextMeasure, ControlCharactersShowAsTheirNames) {
    for (size_t length : {size_t{100}, size_t{200'000}}) {
        std::string line;
        while (line.size() < length) line += "o\x01o\x81o\x9ao ";
        EditControl edit;
        prepare(edit, false);
        loadText(edit, line);
        QsciScintilla& sci = scintillaForTests(edit);
        // The last copy, in bytes inside the control from its end: o SOH o HOP(2) o š(2) o space.
        const long end = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        auto x = [&](long pos) { return sci.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos); };
        auto width = [&](long from, long to) { return x(end - to) - x(end - from); };
        const long letter = width(2, 1);
        EXPECT_GT(width(9, 8), 2 * letter) << "SOH in a line of " << length;
        EXPECT_GT(width(7, 5), 2 * letter) << "HOP in a line of " << length;
        EXPECT_LT(width(4, 2), 2 * letter) << "a letter in a line of " << length;
    }
}

// Where each sub-line of the control's first line starts (UTF-8 byte offsets), found as the
// first place shown on each row.
std::vector<long> subLineStarts(QsciScintilla& sci) {
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long height = sci.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    auto row = [&](long p) { return sci.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, p) / height; };
    std::vector<long> starts{0};
    const long lastRow = row(length);
    for (long r = row(0) + 1; r <= lastRow; ++r) {
        long low = starts.back() + 1;
        long high = length;
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (row(middle) >= r) high = middle;
            else low = middle + 1;
        }
        starts.push_back(low);
    }
    return starts;
}

// A long line is wrapped from its layout a window at a time: from any of its sub-line starts
// on, it must break where the same words break as a short line of their own, which is laid
// out whole. The words straddle the width, some are too long for a row, some spaces double.
TEST(TextMeasure, ALongLineBreaksWhereItsWordsBreakAsAShortLine) {
    std::string line;
    for (int i = 0; line.size() < 200'000; ++i) {
        line += i % 5 ? "slovo " : "\x9a\x9d" "astn\xfd  ";
        if (i % 97 == 0) line += std::string(60 + i % 40, i % 2 ? 'm' : '\x9e') + " ";
    }
    EditControl edit;
    prepare(edit, true, 330);
    loadText(edit, line);
    settle();
    QsciScintilla& sci = scintillaForTests(edit);
    const std::vector<long> starts = subLineStarts(sci);
    ASSERT_GT(starts.size(), 1000u);
    const std::string utf8(reinterpret_cast<const char*>(sci.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER)),
                           static_cast<size_t>(sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
    for (size_t k : {size_t{1}, starts.size() / 3, starts.size() - 200}) {
        const long from = starts[k];
        // Under 64 KB: a line the control lays out whole, not a window at a time.
        const std::string words = cp1250::fromUtf8(std::string_view(utf8).substr(from, 30'000));
        EditControl shortLine;
        prepare(shortLine, true, 330);
        loadText(shortLine, words.substr(0, words.rfind(' ')));
        settle();
        const std::vector<long> shortStarts = subLineStarts(scintillaForTests(shortLine));
        ASSERT_GT(shortStarts.size(), 50u);
        for (size_t j = 0; j + 2 < shortStarts.size() && k + j < starts.size(); ++j)
            ASSERT_EQ(starts[k + j], from + shortStarts[j]) << "sub-line " << j << " after the one at " << from;
    }
}

// Far into a wrapped line of many sub-lines, a place's display line, the start and end of
// that display line (Home and End) and scrolling to the caret agree with each other.
TEST(TextMeasure, DisplayLinesAgreeFarIntoAWrappedLine) {
    std::string line;
    for (int i = 0; line.size() < 200'000; ++i) line += i % 7 ? "slovo " : "text ";
    EditControl edit;
    prepare(edit, true, 330);
    loadText(edit, line);
    settle();
    QsciScintilla& sci = scintillaForTests(edit);
    const long length = static_cast<long>(line.size());
    const long height = sci.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    auto y = [&](long p) { return sci.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, p) / height; };
    auto shown = [&](long p) {
        return y(p) >= 0 && y(p) < sci.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    };
    auto caretAfter = [&](long p, unsigned command) {
        sci.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(p));
        sci.SendScintilla(command);
        return sci.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    };
    for (long p : {0L, length / 2, length - 3000}) {
        for (long q = p; q < std::min(length, p + 3000); ++q) {
            sci.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(q));
            ASSERT_TRUE(shown(q)) << "the caret at " << q << " is shown";
            if (q % 11) continue;
            const long home = caretAfter(q, QsciScintillaBase::SCI_HOMEDISPLAY);
            ASSERT_EQ(y(home), y(q)) << "Home from " << q;
            if (home > 0) {
                ASSERT_LT(y(home - 1), y(home)) << "Home from " << q;
            }
            const long end = caretAfter(q, QsciScintillaBase::SCI_LINEENDDISPLAY);
            ASSERT_EQ(y(end), y(q)) << "End from " << q;
            if (end < length) {
                ASSERT_LT(y(end), y(end + 1)) << "End from " << q;
            }
        }
    }
}

}  // namespace
}  // namespace kiv
