/*
 * Checks the conversion between Windows-1250 bytes, UTF-8 and QString in both directions. Bytes
 * must come back unchanged, while characters the code page lacks turn into question marks and are
 * counted. The last test covers cutting a buffer between characters.
 */
#include "codepage/Cp1250.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(Cp1250, EveryByteSurvivesTheWayThroughUtf8) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    std::string utf8 = cp1250::toUtf8(bytes);
    size_t replaced = 0;
    EXPECT_EQ(cp1250::fromUtf8(utf8, &replaced), bytes);
    EXPECT_EQ(replaced, 0u);
}

TEST(Cp1250, ALongTextConvertsAsItsBytesOneByOne) {
    // Runs of ASCII go sixteen bytes at a time: letters at the edges of those blocks.
    std::string text(100, 'a');
    // Positions 15 and 16, and 47 and 48, lie on either side of a block edge; 99 falls in the four
    // bytes left after six blocks.
    for (size_t at : {15, 16, 31, 47, 48, 99}) text[at] = '\x8A';
    // The euro sign takes three bytes in UTF-8, where the letters above take two.
    text[70] = '\x80';
    std::string one;
    for (char c : text) one += cp1250::toUtf8(std::string_view(&c, 1));
    EXPECT_EQ(cp1250::toUtf8(text), one);
}

TEST(Cp1250, KnownLettersAndUndefinedBytes) {
    EXPECT_EQ(cp1250::toUnicode(0x8A), U'Š');
    EXPECT_EQ(cp1250::toUnicode(0x9D), U'ť');
    EXPECT_EQ(cp1250::toUnicode(0xBE), U'ľ');
    EXPECT_EQ(cp1250::toUnicode(0x80), U'€');
    // Undefined bytes map to the code point of the same number, which lets them survive the round
    // trip above.
    for (int undefined : {0x81, 0x83, 0x88, 0x90, 0x98}) EXPECT_EQ(cp1250::toUnicode(undefined), char32_t(undefined));
}

TEST(Cp1250, ForeignAndMalformedInputBecomesQuestionMarks) {
    size_t replaced = 0;
    // Cyrillic Ж, an emoji (4 bytes), a lone continuation byte, a truncated sequence.
    EXPECT_EQ(cp1250::fromUtf8("a\xD0\x96" "b\xF0\x9F\x98\x80" "c\x80" "d\xC5", &replaced), "a?b?c?d?");
    // Counted by character, not by byte: the four-byte emoji adds one.
    EXPECT_EQ(replaced, 4u);
}

TEST(Cp1250, TextFromAWindowKeepsWhatTheCodePageHolds) {
    struct Case {
        const char* name;
        QString text;
        QString kept;
        qsizetype replaced;
    } cases[] = {
        {"Windows1250Letters", QStringLiteral("Ťava € ľ"), QStringLiteral("Ťava € ľ"), 0},
        {"Cyrillic", QStringLiteral("aЖb"), QStringLiteral("a?b"), 1},
        {"SurrogatePairIsOneCharacter", QStringLiteral("a😀b"), QStringLiteral("a?b"), 1},
        {"LoneSurrogate", QString(QChar(0xD800)) + QLatin1Char('x'), QStringLiteral("?x"), 1},
        {"UndefinedBytesCodePoints", QString(QChar(0x81)), QString(QChar(0x81)), 0},
    };
    for (const Case& c : cases) {
        qsizetype replaced = 0;
        EXPECT_EQ(cp1250::keepIn(c.text, &replaced), c.kept) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        // The direct way to bytes must agree with the way through the kept text.
        EXPECT_EQ(cp1250::fromQString(c.text), cp1250::fromUtf8(c.kept.toStdString())) << c.name;
    }
}

TEST(Cp1250, WholeCharactersNeverSplitASequence) {
    std::string s = "ab\xC5\xA1";  // ab š
    EXPECT_EQ(cp1250::wholeCharacters(s.data(), 4), 4u);
    // The third byte only begins š, so the cut falls back to 2.
    EXPECT_EQ(cp1250::wholeCharacters(s.data(), 3), 2u);
    std::string t = "\xE2\x82\xAC";  // €
    // Zero is a valid answer: two of the three bytes hold no whole character.
    EXPECT_EQ(cp1250::wholeCharacters(t.data(), 2), 0u);
}

}  // namespace
}  // namespace kiv
