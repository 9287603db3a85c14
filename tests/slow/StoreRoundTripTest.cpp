// Every store that export writes imports back into the same store: generated stores
// with every value type, zero bytes, line breaks and names full of blanks, quotes,
// backslashes and brackets, exported, imported into an empty store and compared.
#include "store/RegeditText.h"

#include "TempStore.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace kiv {
namespace {

const std::string Root = "Software\\KIV\\KivEditor";

// The same seed gives the same store again within one build, so a failing seed can be run alone.
// Every draw moves the shared m_random on: a draw added or reordered changes all that follow it.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Each new key gets a parent picked from the keys made so far, so the tree may be one flat
    // level or a chain of up to eight below Root. A failed assertion leaves only this function;
    // the transaction, then not committed, takes its writes back.
    void fill(RegistryFile& file) {
        RegistryFile::Transaction transaction(file);
        std::vector<RegKey> keys{*file.createKey(HKEY_LOCAL_MACHINE, Root)};
        const int keyCount = pick(1, 8);
        for (int k = 0; k < keyCount; ++k)
            if (auto key = file.createKey(keys[pick(0, static_cast<int>(keys.size()) - 1)], keyName())) keys.push_back(*key);
        for (RegKey key : keys)
            for (int v = pick(0, 4); v > 0; --v) ASSERT_TRUE(file.setValue(key, valueName(), type(), data()));
        ASSERT_TRUE(transaction.commit());
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::string pieces(const std::vector<std::string>& from, int low, int high) {
        std::string s;
        for (int n = pick(low, high); n > 0; --n) s += from[pick(0, static_cast<int>(from.size()) - 1)];
        return s;
    }
    // At least one piece, so the name is not empty; no backslash, which parts the levels of a
    // path, and no line break, which the import refuses in a key name.
    std::string keyName() {
        return pieces({"a", "B", " ", "\"", "'", "[", "]", "=", ";", "@", "hex", "=hex:", "Čas", "ЖЖ", "😀", "\t"}, 1, 4);
    }
    // No pieces give the empty name, the key's default value. A real line break and a backslash
    // followed by n are both among the pieces, as the export must keep them apart.
    std::string valueName() {
        return pieces({"a", "Z", " ", "\"", "\\", "\\\\", "\n", "\r", "\r\n", "=", "@", ";", "[x]", "=hex:01\\", "\\n",
                       "Ž", "\t"},
                      0, 4);
    }
    // 0x10 in the table is replaced by a draw from the whole 32-bit range, so types without a name
    // come up too.
    uint32_t type() {
        const uint32_t types[] = {REG_NONE, REG_SZ, REG_SZ, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD,
                                  REG_DWORD_BIG_ENDIAN, REG_MULTI_SZ, REG_QWORD, 0x10, 0xffffffff};
        const uint32_t t = types[pick(0, std::size(types) - 1)];
        return t == 0x10 ? std::uniform_int_distribution<uint32_t>()(m_random) : t;
    }
    // Drawn without regard to the type: a REG_DWORD may get five bytes, a REG_SZ bytes that are
    // not UTF-8.
    std::string data() {
        switch (pick(0, 3)) {
        case 0:
            return pieces({"text", " ", "\"", "\\", "ľ", "Текст", "=", "%HOME%", "hex:"}, 0, 6);
        case 1: {
            std::string bytes;
            for (int n = pick(0, 12); n > 0; --n) bytes += static_cast<char>(pick(0, 255));
            return bytes;
        }
        case 2:
            // The zero byte needs its length given, since a plain "\0" literal would make an empty
            // string.
            return pieces({std::string(1, '\0'), "\n", "\r", "a", "\xff", "\xc3"}, 0, 6);
        default:
            return std::string(4, static_cast<char>(pick(0, 255)));
        }
    }

    std::mt19937 m_random;
};

// The tree below key as text: each key's path, then its values with type and data,
// all in enumeration order.
std::string dump(RegistryFile& file, const std::string& path) {
    RegistryFile::Session session(file);
    std::ostringstream out;
    std::vector<std::pair<RegKey, std::string>> pending{{*file.openKey(HKEY_LOCAL_MACHINE, path), path}};
    while (!pending.empty()) {
        // Copied out, because pop_back destroys the entry.
        auto [key, at] = pending.back();
        pending.pop_back();
        auto info = file.queryInfo(key);
        out << "[" << at << "]\n";
        for (uint32_t i = 0; i < info->values; ++i) {
            const std::string name = *file.enumValue(key, i);
            const RegValue value = *file.queryValue(key, name);
            // The sizes keep names and data apart, which may themselves hold blanks and line
            // breaks.
            out << name.size() << ':' << name << ' ' << value.type << ' ' << value.data.size() << ':' << value.data << '\n';
        }
        // Pushed last to first, so the first subkey is popped next: of a and b, a and all below it
        // come out before b.
        for (uint32_t i = info->subKeys; i > 0; --i) {
            const std::string name = *file.enumKey(key, i - 1);
            pending.emplace_back(*file.openKey(key, name), at + '\\' + name);
        }
    }
    return out.str();
}

TEST(RegeditRoundTrip, EveryExportedStoreImportsBackIntoTheSameStore) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::TempDir dir;
        RegistryFile original(dir.path("a.sqlite")), copy(dir.path("b.sqlite"));
        Generator(seed).fill(original);
        std::ostringstream exported;
        ExportRegedit(original, Root, exported);
        std::istringstream in(exported.str());
        try {
            WriteRegedit(copy, ReadRegedit(in));
        } catch (const ERegistryException& e) {
            FAIL() << e.what() << "\n" << exported.str();
        }
        ASSERT_EQ(dump(copy, Root), dump(original, Root)) << exported.str();
        std::ostringstream again;
        ExportRegedit(copy, Root, again);
        ASSERT_EQ(again.str(), exported.str());
    }
}

}  // namespace
}  // namespace kiv
