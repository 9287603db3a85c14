// The room's pages are made on a second thread while the caller fills the room: the caller's
// bytes must stay as written wherever the two meet, and the pages ahead of the filling get
// made without anybody writing to them.
#include "editcontrol/RoomPrefault.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace kiv {
namespace {

constexpr size_t kRoom = 96 << 20;

class Room {
public:
    Room() : m_bytes(static_cast<char*>(mmap(nullptr, kRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~Room() { munmap(m_bytes, kRoom); }
    char* bytes() const { return m_bytes; }
    size_t residentPages() const {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> in((kRoom + page - 1) / page);
        mincore(m_bytes, kRoom, in.data());
        size_t resident = 0;
        for (unsigned char flag : in) resident += flag & 1;
        return resident;
    }

private:
    char* m_bytes;
};

TEST(RoomPrefault, TheFillingsBytesStayWhereverItMeetsThePrefault) {
    Room room;
    RoomPrefault prefault;
    prefault.start(room.bytes(), kRoom);
    // Filled in uneven pieces, each told at once: the prefault runs just ahead and is overtaken.
    size_t at = 0;
    for (size_t piece = 1; at < kRoom; piece = piece * 3 % 1000003 + 4093) {
        const size_t n = std::min(piece, kRoom - at);
        std::memset(room.bytes() + at, static_cast<int>('a' + at % 26), n);
        at += n;
        prefault.filled(at);
    }
    prefault.stop();
    at = 0;
    for (size_t piece = 1; at < kRoom; piece = piece * 3 % 1000003 + 4093) {
        const size_t n = std::min(piece, kRoom - at);
        const char* bytes = room.bytes() + at;
        const char written = static_cast<char>('a' + at % 26);
        ASSERT_TRUE(std::all_of(bytes, bytes + n, [&](char c) { return c == written; })) << "piece at " << at;
        at += n;
    }
}

TEST(RoomPrefault, MakesThePagesAheadOfTheFillingAndNoFurther) {
    Room room;
    RoomPrefault prefault;
    prefault.start(room.bytes(), kRoom);
    // Nothing filled yet: only the first stretch ahead is made, and only zeros are there.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int wait = 0; wait < 200 && room.residentPages() * page < (32 << 20); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(room.residentPages() * page, size_t{32} << 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(room.residentPages() * page, size_t{40} << 20);
    prefault.filled(kRoom);
    for (int wait = 0; wait < 200 && room.residentPages() * page < kRoom; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(room.residentPages() * page, kRoom);
    prefault.stop();
    for (size_t i = 0; i < kRoom; i += page) ASSERT_EQ(room.bytes()[i], 0) << i;
}

TEST(RoomPrefault, StopsWhenTheRoomGoesAwayEarlyAndSkipsSmallRooms) {
    Room room;
    RoomPrefault prefault;
    prefault.stop();  // never started
    prefault.start(room.bytes(), 1 << 20);  // too small to be worth a thread
    EXPECT_EQ(room.residentPages(), 0u);
    prefault.start(room.bytes(), kRoom);
    prefault.start(room.bytes(), kRoom);  // a second start stops the first
    prefault.stop();
    prefault.stop();
}

}  // namespace
}  // namespace kiv
