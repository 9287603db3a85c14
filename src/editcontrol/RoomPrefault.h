#pragma once
// Makes the pages of a big, still empty room on a second thread, a little ahead of the caller
// who fills it from its start: the page faults and the kernel's zeroing of each new page then
// run beside the filling instead of inside it. Pages are only made; what is in the room is
// never written, so the filling may overtake it. They are huge pages while the kernel has them
// at hand, small ones once finding them takes it longer than the faults they save. Where the
// system cannot do this, nothing happens and the filling makes its pages itself.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace kiv {

class RoomPrefault {
public:
    RoomPrefault() = default;
    ~RoomPrefault();
    RoomPrefault(const RoomPrefault&) = delete;
    RoomPrefault& operator=(const RoomPrefault&) = delete;

    // Starts on [room, room + bytes), after stopping whatever ran before.
    void start(char* room, size_t bytes);
    // The caller has filled this many bytes from the room's start.
    void filled(size_t bytes);
    // Stops and waits for the thread; call it before the room goes away.
    void stop();

private:
    void run(char* room, size_t bytes);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_moved;
    size_t m_filled = 0;
    bool m_stop = false;
};

}  // namespace kiv
