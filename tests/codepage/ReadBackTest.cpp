// The table of characters that read differently, checked against the system's own full
// tables of both code pages (iconv), not against a list typed by hand.
#include "codepage/CodePage.h"
#include "codepage/ReadBack.h"
#include "base/ReadableName.h"
#include "Iconv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace kiv {
namespace {

using test::iconvCharacter;

// The five bytes Windows-1250 leaves undefined stand for the C1 control of the same number.
char32_t windows1250(unsigned char b) {
    return iconvCharacter("CP1250", b).value_or(b);
}

// ISO 8859-2 assigns a character to all 256 bytes, so no fallback is needed; if iconv failed to
// deliver one, value() would throw and fail the test.
char32_t iso88592(unsigned char b) {
    return iconvCharacter("ISO-8859-2", b).value();
}

TEST(ReadBackTable, AgreesWithTheSystemsCodePagesForEveryByte) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<unsigned char>(i);
        EXPECT_EQ(readback::shownInEditor(b), windows1250(b)) << i;
        EXPECT_EQ(readback::readInFile(b), iso88592(b)) << i;
        // Follows a typed character into the file: the editor's byte goes through ToServerCode and
        // is read as ISO 8859-2, then compared with what Windows-1250 showed. The next check goes
        // the other way, from the file through ToEditCode to the screen.
        EXPECT_EQ(readback::savedDiffers(b), iso88592(ToServerCode[b]) != windows1250(b)) << i;
        EXPECT_EQ(readback::shownDiffers(b), windows1250(ToEditCode[b]) != iso88592(b)) << i;
    }
}

TEST(ReadBackTable, TheSevenLettersAndPlainTextReadTheSameBothWays) {
    // The first seven bytes are Š, Ť, Ž, š, ť, ž and ľ in Windows-1250. ISO 8859-2 has these
    // letters at other bytes, so they read the same only because ToServerCode moves them; á and ý,
    // at 0xE1 and 0xFD, share their place in both.
    for (int b : {0x8A, 0x8D, 0x8E, 0x9A, 0x9D, 0x9E, 0xBE, int('a'), int('\r'), int('\n'), 0xE1, 0xFD})
        EXPECT_FALSE(readback::savedDiffers(static_cast<unsigned char>(b))) << b;
    EXPECT_TRUE(readback::savedDiffers(0x84)) << "„ is a control byte in the file";
    EXPECT_TRUE(readback::savedDiffers(0xBC)) << "Ľ is ź in the file";
    EXPECT_TRUE(readback::shownDiffers(0xA5)) << "Ľ shows as Ą";
    EXPECT_TRUE(readback::changesWithoutEdit(0x8A));
    // 0xA5 looks different in the editor, yet does not count as changed by a save without an edit:
    // the two questions are separate.
    EXPECT_FALSE(readback::changesWithoutEdit(0xA5));
}

TEST(ReadBackScan, CountsAndPlacesTheAffectedBytesAcrossPieces) {
    ReadBackScan scan(ReadBackScan::Side::Copy);
    scan.add("ab\x84", 3);
    // Offsets run on from the previous piece. This one starts at 3, so 0xBC at its index 2 is
    // reported as 5, and 0x8A at 3 is not affected. The literal is split after \x8A because the c
    // would otherwise be read as another hex digit.
    scan.add("\x8A" "c\xBC", 3);
    EXPECT_EQ(scan.count(), 2);
    EXPECT_EQ(scan.firstOffsets(), (std::vector<int64_t>{2, 5}));
    ReadBackScan same(ReadBackScan::Side::Copy), moved(ReadBackScan::Side::Copy);
    same.add("ab\x84\x8A" "c\xBC", 6);
    // The same affected bytes in the same order, but 0x84 stands at 1 instead of 2, so the
    // fingerprint must depend on the place as well as on the value.
    moved.add("a\x84" "b\x8A" "c\xBC", 6);
    EXPECT_EQ(same.fingerprint(), scan.fingerprint());
    EXPECT_NE(moved.fingerprint(), scan.fingerprint());
}

TEST(ReadBackScan, ALongPieceCountsAsItsBytesOneByOne) {
    // Affected bytes at the edges of the blocks the scan skips over, and in a short tail.
    std::string text(1000, 'a');
    // With blocks of 64 bytes, 63 and 64 lie on either side of a boundary, 127 ends the second
    // block, and 960 (15 × 64) starts a tail of 40 bytes that ends at 999.
    for (size_t at : {0, 63, 64, 127, 500, 960, 999}) text[at] = '\x84';
    ReadBackScan whole(ReadBackScan::Side::Copy), single(ReadBackScan::Side::Copy);
    whole.add(text.data(), text.size());
    // Pieces of one byte leave no block to skip, which makes this scan the plain reference for the
    // other.
    for (char c : text) single.add(&c, 1);
    EXPECT_EQ(whole.count(), 7);
    EXPECT_EQ(whole.bytesSeen(), 1000);
    EXPECT_EQ(whole.firstOffsets(), single.firstOffsets());
    EXPECT_EQ(whole.fingerprint(), single.fingerprint());
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

std::string utf8(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}

// A control character would be invisible in the README, so it is written by number: U+0084 becomes
// "control U+0084", 14 characters and the terminator in a buffer of 16.
std::string shownAs(char32_t c) {
    if (!readback::isControl(c)) return utf8(c);
    char name[16];
    std::snprintf(name, sizeof name, "control U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string hex(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// The README's two tables of characters that read differently, made from the table itself.
std::string readmeTables() {
    std::ostringstream out;
    out << "| typed in the editor | Windows-1250 | saved as | the file shows |\n|---|---|---|---|\n";
    // Both code pages agree with ASCII below 0x80, so the rows are looked for in the upper half
    // only. Typing Ľ, for example, gives a row with 0xBC that ends in ź.
    for (int i = 0x80; i < 256; ++i) {
        const auto b = static_cast<unsigned char>(i);
        if (!readback::savedDiffers(b)) continue;
        out << "| " << shownAs(readback::shownInEditor(b)) << " | " << hex(b) << " | " << hex(ToServerCode[b]) << " | "
            << shownAs(readback::readInFile(ToServerCode[b])) << " |\n";
    }
    out << "\n| in the file (ISO 8859-2) | byte | the editor shows | Save writes |\n|---|---|---|---|\n";
    for (int i = 0x80; i < 256; ++i) {
        const auto b = static_cast<unsigned char>(i);
        if (!readback::shownDiffers(b)) continue;
        // The byte that opening and saving without an edit would put back. When it is not b
        // itself, the last column names the new byte and the character it stands for in the file.
        const unsigned char back = ToServerCode[ToEditCode[b]];
        out << "| " << shownAs(readback::readInFile(b)) << " | " << hex(b) << " | "
            << shownAs(readback::shownInEditor(ToEditCode[b])) << " | "
            << (back == b ? std::string("the same byte") : hex(back) + " (" + shownAs(readback::readInFile(back)) + ")")
            << " |\n";
    }
    return out.str();
}

TEST(ReadBackTable, TheReadmeListsEveryAffectedCharacterAsTheTableSays) {
    std::ifstream in(std::string(KIV_SOURCE_DIR) + "/README.md", std::ios::binary);
    // An unreadable README gives an empty string here, which fails the search below like an
    // outdated one. Both tables are searched for as one exact run of text, so a changed space, row
    // order or line ending also fails, and the message then prints the text to paste in.
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(readme.find(readmeTables()), std::string::npos) << "put these tables into the README:\n"
                                                              << readmeTables();
}

}  // namespace
}  // namespace kiv
