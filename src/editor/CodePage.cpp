/*
 * Converts a file byte by byte through one of two 256-entry tables built from the same list of
 * pairs, one table for each direction.
 */
#include "editor/CodePage.h"

#include "platform/Files.h"

#include <memory>
#include <utility>

namespace kiv {
namespace {

constexpr std::pair<unsigned char, unsigned char> kPairs[] = {
    {0xA9, 0x8A}, {0xAB, 0x8D}, {0xAE, 0x8E}, {0xB5, 0xBE}, {0xB9, 0x9A}, {0xBB, 0x9D}, {0xBE, 0x9E},
};

constexpr ByteMap makeMap(bool toEdit) {
    ByteMap m{};
    // Every byte first maps to itself; the pairs then override their own entries: 0xB9 gives 0x9A
    // with toEdit, 0x9A gives 0xB9 without.
    for (int b = 0; b < 256; ++b) m[b] = static_cast<unsigned char>(b);
    for (auto [iso, win] : kPairs) {
        if (toEdit) m[iso] = win;
        else m[win] = iso;
    }
    return m;
}

constexpr size_t kChunk = 1 << 20;

}  // namespace

const ByteMap ToEditCode = makeMap(true);
const ByteMap ToServerCode = makeMap(false);

void ConvertFile(const std::string& from, const std::string& to, const ByteMap& map) {
    FileReader source(from, OpenFor::ReadWrite);
    SafeFileWriter target(to);
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (size_t n = source.read(buffer.get(), kChunk)) {
        auto* p = reinterpret_cast<unsigned char*>(buffer.get());
        // The bytes are read as unsigned, since a plain char from 0x80 up can be negative and
        // would index before the map.
        for (size_t i = 0; i < n; ++i) p[i] = map[p[i]];
        target.write(buffer.get(), n);
    }
    target.commit();
}

}  // namespace kiv
