/*
 * Converts pieces in the background and returns each one a call later, switching between two
 * slots. Every access to a slot first waits for the running job.
 */
#include "editcontrol/LoadConversion.h"

#include "codepage/Cp1250.h"

#include <cstring>

namespace kiv {

LoadConversion::LoadConversion() = default;

LoadConversion::~LoadConversion() {
    // The job writes to the slots and m_lineEnds, so it must end before they are destroyed.
    if (m_job.valid()) m_job.wait();
}

std::string_view LoadConversion::waitForPiece() {
    if (!m_holdsPiece) return {};
    m_job.get();
    m_holdsPiece = false;
    // put() has already switched m_next, so the finished piece is in the other slot.
    const Slot& done = m_slots[1 - m_next];
    return {done.utf8.get(), done.bytes};
}

std::string_view LoadConversion::put(const char* text, size_t n) {
    const std::string_view before = waitForPiece();
    Slot& slot = m_slots[m_next];
    std::memcpy(slot.source.get(), text, n);
    m_job = std::async(std::launch::async, [this, &slot, n] {
        m_lineEnds.add(slot.source.get(), n);
        slot.bytes = cp1250::toUtf8(slot.source.get(), n, slot.utf8.get());
    });
    m_holdsPiece = true;
    m_next = 1 - m_next;
    return before;
}

std::string_view LoadConversion::finish() {
    return waitForPiece();
}

void LoadConversion::drop() {
    waitForPiece();
    m_lineEnds = LineEndCount();
}

}  // namespace kiv
