/*
 * Tunes the heap and estimates how much memory the process can still take, as the smallest of the
 * system's available memory and what two process limits leave.
 */
#include "base/Memory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace kiv {

void KeepLargeBlocksForReuse() {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

namespace {

// A field of /proc/self/status or /proc/meminfo, in bytes; -1 when absent.
int64_t procField(const char* file, const std::string& field) {
    std::ifstream in(file);
    const std::string prefix = field + ":";
    for (std::string line; std::getline(in, line);) {
        // The colon in the prefix rules out longer field names. The kernel gives these values in
        // kB and stoll stops at the unit, so "VmSize: 2048 kB" yields 2097152.
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

int64_t leftUnder(int resource, int64_t used) {
    struct rlimit limit {};
    // INT64_MAX stands for no bound, so it drops out of the caller's min.
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || used < 0) return INT64_MAX;
    return std::max<int64_t>(0, static_cast<int64_t>(limit.rlim_cur) - used);
}

}  // namespace

int64_t AvailableMemory() {
    int64_t available = procField("/proc/meminfo", "MemAvailable");
    if (available < 0) available = INT64_MAX;
    available = std::min(available, leftUnder(RLIMIT_AS, procField("/proc/self/status", "VmSize")));
    return std::min(available, leftUnder(RLIMIT_DATA, procField("/proc/self/status", "VmData")));
}

}  // namespace kiv
