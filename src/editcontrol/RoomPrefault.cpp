#include "editcontrol/RoomPrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace kiv {
namespace {

// Smaller rooms are not worth a thread; the pages are made this far ahead of the filling
// at most, so that a room bigger than its text does not take memory for nothing.
constexpr size_t kWorthAThread = 64 << 20;
constexpr size_t kLead = 32 << 20;
constexpr size_t kSlice = 4 << 20;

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
    for (uintptr_t at = first; at < end;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_moved.wait(lock, [&] { return m_stop || at - start < m_filled + kLead; });
            if (m_stop) return;
        }
        const size_t n = std::min<uintptr_t>(kSlice, end - at);
        // Fails on a kernel without it (before Linux 5.14): the filling makes the pages then.
        if (madvise(reinterpret_cast<void*>(at), n, MADV_POPULATE_WRITE) != 0) return;
        at += n;
    }
#else
    (void)room;
    (void)bytes;
#endif
}

}  // namespace kiv
