/*
 * Runs QueuedWriter against real files in a scratch folder and reads the result back from disk.
 * Bytes pass from the caller through a bounded queue to a writing thread, and the tests end that
 * path in three ways: by finish(), by an error on the descriptor, and by destroying the writer
 * early. Each test opens the descriptor and closes it itself.
 */
#include "base/Errors.h"
#include "files/QueuedWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace kiv {
namespace {

using test::readBytes;
using test::TempDir;

TEST(QueuedWriter, WritesEveryPieceInOrderAndWaitsWhenTheQueueIsFull) {
    TempDir dir;
    const std::string path = dir.path("out");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        QueuedWriter writer(fd, path, 64);  // a queue smaller than the pieces: write() waits
        for (int i = 0; i < 200; ++i) {
            // Lengths run from 2 bytes (i = 0) to 100 (i = 193: three digits, 96 x and the
            // newline), so pieces both below and above the 64-byte limit pass through.
            const std::string piece = std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x') + "\n";
            writer.write(piece.data(), piece.size());
            expected += piece;
        }
        writer.finish();
    }
    ::close(fd);
    EXPECT_EQ(readBytes(path), expected);
}

TEST(QueuedWriter, AFailureOfTheWritingThreadIsThrownToTheCaller) {
    TempDir dir;
    const std::string path = dir.write("read-only", "");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    QueuedWriter writer(fd, path);
    // When the thread meets the error is a matter of timing: it may surface in one of the writes
    // or only in finish(), so both stand inside the checked block.
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000; ++i) writer.write("abc", 3);
            writer.finish();
        },
        EInOutError);
    ::close(fd);
}

TEST(QueuedWriter, DroppedWithoutFinishStopsWithoutWaitingForTheRest) {
    TempDir dir;
    const std::string path = dir.path("out");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    {
        QueuedWriter writer(fd, path);
        writer.write("abc", 3);
    }  // a cancelled load: what was queued may or may not be written, and nothing hangs
    ::close(fd);
    EXPECT_LE(readBytes(path).size(), 3u);
}

}  // namespace
}  // namespace kiv
