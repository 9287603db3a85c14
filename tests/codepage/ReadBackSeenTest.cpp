// The Open box's record: once per file and finding, and what outlives the session.
#include "codepage/ReadBackSeen.h"

#include <gtest/gtest.h>

#include <map>

namespace kiv {
namespace {

// Hands the bytes over in a single piece on the Source side, so they count as bytes of the file
// itself and not of its working copy.
ReadBackScan scanOf(const std::string& iso) {
    ReadBackScan scan(ReadBackScan::Side::Source);
    scan.add(iso.data(), iso.size());
    return scan;
}

// What was shown is kept per file and per byte value. After 0xA5 and 0xA6 were shown for /a, a
// scan with 0xA5 alone brings nothing new, while 0x84 beside it does; /b starts with a record of
// its own.
TEST(ReadBackSeen, AFileIsToldAgainOnlyOfWhatItDidNotHold) {
    ReadBackSeen seen;
    const ReadBackScan twoLetters = scanOf("\xA5ubica \xA6tefan");
    EXPECT_TRUE(seen.isNew("/a", twoLetters));
    seen.shown("/a", twoLetters);
    EXPECT_FALSE(seen.isNew("/a", twoLetters));
    EXPECT_FALSE(seen.isNew("/a", scanOf("\xA5ubica")));
    EXPECT_TRUE(seen.isNew("/b", twoLetters));
    EXPECT_TRUE(seen.isNew("/a", scanOf("\xA5ubica \x84")));
}

TEST(ReadBackSeen, TheMemoryOutlivesTheSessionAndIsAskedOncePerFile) {
    // Stands in for storage that outlives a session; both functions of the Memory refer to it, so
    // it must live longer than either ReadBackSeen below.
    std::map<std::string, ReadBackSeen::Held> store;
    int recalls = 0;
    const ReadBackSeen::Memory memory{
        [&](const std::string& file) -> std::optional<ReadBackSeen::Held> {
            ++recalls;
            const auto found = store.find(file);
            return found == store.end() ? std::nullopt : std::optional(found->second);
        },
        [&](const std::string& file, const ReadBackSeen::Held& held) { store[file] = held; }};
    const ReadBackScan letter = scanOf("\xA5ubica");
    {
        ReadBackSeen first(memory);
        EXPECT_TRUE(first.isNew("/a", letter));
        first.shown("/a", letter);
        EXPECT_FALSE(first.isNew("/a", letter));
    }
    // Two isNew calls and one shown call share a single lookup.
    EXPECT_EQ(recalls, 1);
    ReadBackSeen second(memory);
    EXPECT_FALSE(second.isNew("/a", letter));
    EXPECT_FALSE(second.isNew("/a", letter));
    EXPECT_EQ(recalls, 2);
    EXPECT_TRUE(second.isNew("/a", scanOf("\xA5ubica \xA6tefan")));
}

TEST(ReadBackSeen, EveryByteSurvivesItsBytes) {
    // Each round sets a bit and its mirror, such as 0 and 255 or 127 and 128, so a swapped bit or
    // byte order between the two conversions would show up unless it is symmetric. The 256 flags
    // pack into 32 bytes.
    for (size_t b = 0; b < 256; ++b) {
        ReadBackSeen::Held held;
        held[b] = true;
        held[255 - b] = true;
        const std::string bytes = ReadBackSeen::toBytes(held);
        ASSERT_EQ(bytes.size(), 32u);
        EXPECT_EQ(ReadBackSeen::fromBytes(bytes), held) << b;
    }
    // One byte short is refused outright, not filled up into a record.
    EXPECT_EQ(ReadBackSeen::fromBytes(std::string(31, '\xFF')), std::nullopt);
}

}  // namespace
}  // namespace kiv
