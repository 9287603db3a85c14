#include "codepage/CodePage.h"
#include "codepage/Cp1250.h"
#include "Iconv.h"
#include "StringSink.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kiv {
namespace {

using test::allBytes;
using test::TempDir;

// The letters the conversion moves, by what they are; where each stands in either code
// page comes from the system's tables.
const std::u32string kMovedLetters = U"\u0160\u0161\u0164\u0165\u017D\u017E\u013E";  // Š š Ť ť Ž ž ľ

bool moved(std::optional<char32_t> c) {
    return c && kMovedLetters.find(*c) != std::u32string::npos;
}

// Each moved letter goes from its ISO 8859-2 byte to its Windows-1250 byte and back;
// every other byte stays.
TEST(ByteMaps, ChangeExactlyTheSevenPairsAndNothingElse) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::optional<char32_t> inFile = test::iconvCharacter("ISO-8859-2", byte);
        const std::optional<char32_t> inEditor = test::iconvCharacter("CP1250", byte);
        const int toEdit = moved(inFile) ? test::iconvByte("CP1250", *inFile).value() : b;
        const int toServer = moved(inEditor) ? test::iconvByte("ISO-8859-2", *inEditor).value() : b;
        EXPECT_EQ(ToEditCode[b], toEdit) << "byte " << b;
        EXPECT_EQ(ToServerCode[b], toServer) << "byte " << b;
    }
}

TEST(ByteMaps, SaveMapUndoesLoadMapOnEveryByteTheLoadMapProduces) {
    for (int b = 0; b < 256; ++b) {
        if (!moved(test::iconvCharacter("CP1250", static_cast<unsigned char>(b)))) {
            EXPECT_EQ(ToServerCode[ToEditCode[b]], b) << "byte " << b;
        }
    }
}

TEST(ByteMaps, EditUtf8SizeIsTheSizeOfTheConvertedTextInTheControl) {
    const std::string source = allBytes() + "plain text";
    std::string copy = source;
    for (char& c : copy) c = static_cast<char>(ToEditCode[static_cast<unsigned char>(c)]);
    EXPECT_EQ(EditUtf8Size(source.data(), source.size()), static_cast<int64_t>(cp1250::toUtf8(copy).size()));
}

// Maps with few and with many changed bytes (two ways through), one of them changing byte
// 0, over a file of more than one piece.
// The load sizes the control's document from this before the text comes: never smaller
// than the text (the document would grow, copying the whole text once), little bigger.
TEST(ByteMaps, EstimatedEditUtf8SizeHoldsTheTextAndLittleMore) {
    TempDir dir;
    const std::string slovak = "\xA9\xBB""astn\xFD \xBEiak a \xB5""adov\xE1 \xBB""ava, \x84\xFA""\x93\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"small, read whole", slovak},
        {"big, even", [&] {
             std::string t;
             while (t.size() < (24u << 20)) t += slovak;
             return t;
         }()},
        {"big, plain first half", [&] {
             std::string t((12u << 20), 'a');
             while (t.size() < (24u << 20)) t += slovak;
             return t;
         }()},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("text.txt", c.text);
        const int64_t exact = EditUtf8Size(c.text.data(), c.text.size());
        const int64_t estimate = EstimatedEditUtf8Size(path);
        EXPECT_GE(estimate, exact) << c.name;
        EXPECT_LE(estimate, exact + static_cast<int64_t>(c.text.size()) / 16) << c.name;
    }
}

TEST(ConvertBytes, AnyMapIsAppliedExactly) {
    ByteMap few{}, many{};
    for (int b = 0; b < 256; ++b) {
        few[b] = static_cast<unsigned char>(b);
        many[b] = static_cast<unsigned char>(255 - b);
    }
    few[0] = 'Z';
    few['a'] = 0;
    TempDir dir;
    std::string source;
    while (source.size() < (2u << 20) + 77) source += allBytes();
    dir.write("src", source);
    for (const ByteMap* map : std::initializer_list<const ByteMap*>{&ToEditCode, &ToServerCode, &few, &many}) {
        FileReader reader(dir.path("src"), OpenFor::Read);
        test::StringSink converted;
        std::string seen;
        ConvertBytes(reader, converted, *map, [&](const char* data, size_t n) { seen.append(data, n); });
        std::string expected = source;
        for (char& c : expected) c = static_cast<char>((*map)[static_cast<unsigned char>(c)]);
        EXPECT_TRUE(test::sameBytes(converted.bytes, expected));
        EXPECT_TRUE(test::sameBytes(seen, source)) << "seen hears the bytes before the map";
    }
}

}  // namespace
}  // namespace kiv
