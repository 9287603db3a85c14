#pragma once
// The pieces of a load, converted from Windows-1250 to the control's UTF-8 on a second
// thread: while the control takes one piece, the next is converted, and the caller goes on
// reading. Pieces are converted one at a time, in order; their line ends are counted there.
#include "editcontrol/LineEnds.h"

#include <cstddef>
#include <future>
#include <memory>
#include <string_view>

namespace kiv {

class LoadConversion {
public:
    static constexpr size_t kPiece = 1 << 20;  // at most, per put()

    LoadConversion();
    ~LoadConversion();
    LoadConversion(const LoadConversion&) = delete;
    LoadConversion& operator=(const LoadConversion&) = delete;

    // Takes a copy of the piece (n <= kPiece) and starts its conversion; returns the piece
    // before it, converted (empty the first time). The view holds until the next call.
    std::string_view put(const char* text, size_t n);
    // The last piece, converted; nothing is left in flight.
    std::string_view finish();
    // Forgets every piece, and the line ends counted.
    void drop();
    const LineEndCount& lineEnds() const { return m_lineEnds; }

private:
    struct Slot {
        std::unique_ptr<char[]> source{new char[kPiece]};
        std::unique_ptr<char[]> utf8{new char[3 * kPiece]};
        size_t bytes = 0;
    };
    std::string_view waitForPiece();

    Slot m_slots[2];
    int m_next = 0;  // the slot the next put() fills
    std::future<void> m_job;
    bool m_holdsPiece = false;
    LineEndCount m_lineEnds;
};

}  // namespace kiv
