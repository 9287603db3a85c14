/*
 * Checks the counting and skipping of UTF-8 characters against a plain list of the offsets where
 * characters start.
 */
#include "codepage/Cp1250.h"
#include "editcontrol/Utf8Count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kiv {
namespace {

TEST(Utf8Count, CountsAndSkipsAsCharacterByCharacter) {
    // One, two and three bytes a character, with the wide ones across the 16-byte blocks.
    std::string cp1250;
    // Eight characters take 12 bytes, so the pattern meets the 16-byte blocks at shifting places.
    for (int i = 0; i < 300; ++i) cp1250 += "ab\x9A\x80xyz\x8A"[i % 8];
    const std::string utf8 = cp1250::toUtf8(cp1250);
    std::vector<size_t> starts;
    for (size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
    ASSERT_EQ(starts.size(), cp1250.size());
    // A character cut by n counts as a whole one: 15 bytes end inside a two-byte character and
    // give 11.
    for (size_t n : {size_t(0), size_t(15), size_t(16), size_t(17), size_t(100), utf8.size()})
        EXPECT_EQ(CountUtf8Characters(utf8.data(), n),
                  static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), n) - starts.begin()))
            << n;
    for (size_t k = 0; k < starts.size(); ++k) ASSERT_EQ(SkipUtf8Characters(utf8.data(), utf8.size(), k), starts[k]) << k;
    EXPECT_EQ(SkipUtf8Characters(utf8.data(), utf8.size(), starts.size()), utf8.size());
    // Skipping more characters than there are stops at the text's end.
    EXPECT_EQ(SkipUtf8Characters(utf8.data(), utf8.size(), starts.size() + 5), utf8.size());
}

}  // namespace
}  // namespace kiv
