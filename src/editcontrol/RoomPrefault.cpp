#include "editcontrol/RoomPrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kiv {
namespace {

// Smaller rooms are not worth a thread; the pages are made this far ahead of the filling
// at most, so that a room bigger than its text does not take memory for nothing.
constexpr size_t kWorthAThread = 8 << 20;
constexpr size_t kLead = 32 << 20;
constexpr uintptr_t kHugePage = 2 << 20;
constexpr uintptr_t kSlice = 2 * kHugePage;
// Making a slice of huge pages takes a few milliseconds; one that took this long waited for
// the kernel to make room for them, which costs more than the page faults they save.
constexpr auto kSlowSlice = std::chrono::milliseconds(25);

}  // namespace

RoomPrefault::~RoomPrefault() {
    stop();
}

void RoomPrefault::start(char* room, size_t bytes) {
    stop();
#ifdef MADV_POPULATE_WRITE
    if (bytes < kWorthAThread) return;
    m_filled = 0;
    m_stop = false;
    m_thread = std::thread([this, room, bytes] { run(room, bytes); });
#else
    (void)room;
    (void)bytes;
#endif
}

void RoomPrefault::filled(size_t bytes) {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_filled = bytes;
    }
    m_moved.notify_one();
}

void RoomPrefault::stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_moved.notify_one();
    m_thread.join();
}

void RoomPrefault::run(char* room, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Whole pages inside the room only: the memory around it is not ours to touch.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(room);
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    // Huge pages while the kernel has them free: a gigabyte then takes hundreds of faults,
    // not a quarter of a million (on a virtual machine, seconds of the load).
    bool huge = true;
    for (uintptr_t at = first; at < end;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_moved.wait(lock, [&] { return m_stop || at - start < m_filled + kLead; });
            if (m_stop) return;
        }
        // Slices end on huge-page boundaries, so that each can be made of huge pages.
        const uintptr_t next = std::min(end, (at + kSlice) & ~(kHugePage - 1));
        void* slice = reinterpret_cast<void*>(at);
        if (huge) madvise(slice, next - at, MADV_HUGEPAGE);
        const auto began = std::chrono::steady_clock::now();
        // Fails on a kernel without it (before Linux 5.14): the filling makes the pages then.
        if (madvise(slice, next - at, MADV_POPULATE_WRITE) != 0) return;
        if (huge && std::chrono::steady_clock::now() - began > kSlowSlice) huge = false;
        at = next;
    }
#else
    (void)room;
    (void)bytes;
#endif
}

}  // namespace kiv
