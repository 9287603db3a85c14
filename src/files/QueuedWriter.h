#pragma once
// Writes into a descriptor on a thread of its own, so that writing a big file overlaps
// with the work that makes its bytes (a load converts and shows the text meanwhile).
// write() copies the bytes and waits only while too many are still queued; a failure of
// the writing thread is thrown from the next write() or from finish().
#include "files/Files.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kiv {

class QueuedWriter : public ByteSink {
public:
    // fd stays the caller's; shownAs names the file in messages.
    QueuedWriter(int fd, std::string shownAs, size_t maxQueued = size_t(64) << 20);
    // Without finish() whatever is still queued is dropped.
    ~QueuedWriter() override;
    QueuedWriter(const QueuedWriter&) = delete;
    QueuedWriter& operator=(const QueuedWriter&) = delete;

    void write(const char* data, size_t n) override;
    // Waits until every byte is written. Throws what writing threw (EInOutError).
    void finish();

private:
    void run();
    void throwFailure();  // with the lock held

    const int m_fd;
    const std::string m_shownAs;
    const size_t m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<char>> m_queue;
    // Pieces written already, kept for the next bytes: a new piece of a megabyte costs the
    // system a page fault per page, as much again as copying into it.
    std::vector<std::vector<char>> m_spare;
    size_t m_queued = 0;
    bool m_closing = false;   // no more pieces come
    bool m_dropping = false;  // stop at once
    std::exception_ptr m_failure;
    std::thread m_thread;
};

}  // namespace kiv
