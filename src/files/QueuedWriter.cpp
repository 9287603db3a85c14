/*
 * Passes copied pieces from write() to one writing thread through a queue under m_mutex; m_changed
 * wakes both sides. A piece leaves the queue only after it is written, so an empty queue means
 * nothing is pending. The first failure ends the thread and stays in m_failure for later calls to
 * rethrow.
 */
#include "files/QueuedWriter.h"

#include "files/OwnFile.h"

namespace kiv {
namespace {

constexpr size_t kSparePieces = 4;

}  // namespace

QueuedWriter::QueuedWriter(int fd, std::string shownAs, size_t maxQueued)
    : m_fd(fd), m_shownAs(std::move(shownAs)), m_maxQueued(maxQueued), m_thread([this] { run(); }) {}

QueuedWriter::~QueuedWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dropping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void QueuedWriter::write(const char* data, size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The limit is tested before adding, so one piece may go past it, and a piece larger than the
    // limit still gets in.
    m_changed.wait(lock, [&] { return m_failure || m_queued < m_maxQueued; });
    throwFailure();
    if (m_spare.empty()) {
        m_queue.emplace_back(data, data + n);
    } else {
        m_queue.push_back(std::move(m_spare.back()));
        m_spare.pop_back();
        m_queue.back().assign(data, data + n);
    }
    m_queued += n;
    lock.unlock();
    m_changed.notify_all();
}

void QueuedWriter::finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_failure || m_queue.empty(); });
    throwFailure();
}

void QueuedWriter::throwFailure() {
    if (m_failure) std::rethrow_exception(m_failure);
}

void QueuedWriter::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_dropping || m_closing || !m_queue.empty(); });
        if (m_dropping || m_queue.empty()) return;
        // The reference holds without the lock: push_back on a deque moves no elements, and only
        // this thread pops.
        std::vector<char>& piece = m_queue.front();
        lock.unlock();
        try {
            WriteAll(m_fd, piece.data(), piece.size(), m_shownAs);
        } catch (...) {
            lock.lock();
            m_failure = std::current_exception();
            m_changed.notify_all();
            return;
        }
        lock.lock();
        // The size must be taken before the piece is moved to the spares.
        m_queued -= piece.size();
        if (m_spare.size() < kSparePieces) m_spare.push_back(std::move(piece));
        m_queue.pop_front();
        m_changed.notify_all();
    }
}

}  // namespace kiv
