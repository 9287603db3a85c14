#pragma once
// Characters that read differently on the two sides of the working copy. The maps carry
// exactly seven letters; every other byte passes unchanged, so a byte that means one
// character in Windows-1250 and another in ISO 8859-2 changes its meaning on the way.
// Derived from the two code pages and the two maps, not listed by hand. Widget-free.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv {

namespace readback {
// The character a byte of the working copy (Windows-1250) shows in the editor.
char32_t shownInEditor(unsigned char copyByte);
// The character other programs read for a byte of the source file (ISO 8859-2).
char32_t readInFile(unsigned char sourceByte);
// A byte of the working copy that the saved file reads as another character.
bool savedDiffers(unsigned char copyByte);
// A byte of the source that the editor shows as another character than the file means.
bool shownDiffers(unsigned char sourceByte);
// A byte of the source that Save writes back as another byte, with no edit.
bool changesWithoutEdit(unsigned char sourceByte);
// Whether a character is a control character (what the file shows for „ and the like).
bool isControl(char32_t c);
}  // namespace readback

// Counts the affected bytes of a text as it streams past, in one of the two directions,
// and keeps where the first few stand.
class ReadBackScan {
public:
    enum class Side { Source, Copy };
    static constexpr size_t kFirst = 5;

    explicit ReadBackScan(Side side);
    void add(const char* data, size_t n);
    // A piece that stands at offset, after the pieces before it.
    void addAt(int64_t offset, const char* data, size_t n) {
        m_offset = offset;
        add(data, n);
    }
    void reset();

    int64_t count() const { return m_count; }
    int64_t bytesSeen() const { return m_offset; }
    const std::array<int64_t, 256>& perByte() const { return m_perByte; }
    // Offsets (bytes from the start, which are characters in the editor) of the first ones.
    const std::vector<int64_t>& firstOffsets() const { return m_first; }
    std::vector<unsigned char> firstBytes() const { return m_firstBytes; }
    // The same characters in the same places give the same value.
    uint64_t fingerprint() const { return m_fingerprint; }

private:
    void addEach(const unsigned char* p, size_t n);

    const std::array<bool, 256>* m_affected;
    int64_t m_offset = 0;
    int64_t m_count = 0;
    std::array<int64_t, 256> m_perByte{};
    std::vector<int64_t> m_first;
    std::vector<unsigned char> m_firstBytes;
    uint64_t m_fingerprint = 0;
};

}  // namespace kiv
