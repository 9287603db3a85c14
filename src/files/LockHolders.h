#pragma once
// Who holds an advisory lock on a file, as the system tells it (/proc/locks), not as the
// file or its marks say: anyone who can read a file can lock it and write a mark that names
// somebody else.
#include <sys/types.h>

#include <optional>

struct stat;

namespace kiv {

struct LockingProcess {
    pid_t pid = 0;
    std::optional<uid_t> owner;  // unknown when the process cannot be looked at
};

// The process holding a whole-file lock (flock) on the file st describes, when this
// machine's system knows of one.
std::optional<LockingProcess> FlockHolder(const struct stat& st);

}  // namespace kiv
