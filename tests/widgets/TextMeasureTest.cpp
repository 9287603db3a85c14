// The edit control measures text by adding up the advances of single characters. These
// tests hold it to the places where Qt's own text layout puts the same characters.
#include "platform/Cp1250.h"
#include "platform/EditControl.h"
#include "TempDir.h"

#include <QTextLayout>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::TempDir;

const EditFont kProgramFont{QStringLiteral("Tahoma"), 9.75, true, 238};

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
    long byte = edit.SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL, character);
    if (byte == 0 && character > 0) byte = edit.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return edit.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, byte);
}

TEST(TextMeasure, EveryCharacterStandsWhereQtLaysItOut) {
    TempDir dir;
    const std::string text = printableCodePage();
    EditControl edit;
    edit.setEditFont(kProgramFont);
    edit.applyEditFont();
    edit.setWordWrap(false);
    edit.resize(4000, 100);
    edit.loadFromFile(dir.write("in", text));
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
    edit.setEditFont(kProgramFont);
    edit.applyEditFont();
    edit.setWordWrap(true);
    edit.resize(600, 200);
    edit.loadFromFile(dir.write("in", line));
    const std::vector<double> places = qtPlaces(toQString(word), edit.viewport());
    const long start = static_cast<long>(line.size()) - 6;
    const long x0 = xOfCharacter(edit, start);
    for (long i = 1; i <= 5; ++i) EXPECT_NEAR(xOfCharacter(edit, start + i) - x0, places[i], 1.0) << "character " << i;
}

}  // namespace
}  // namespace kiv
