#pragma once
// A small file beside the working copy that says who edits it ("<copy>.lock", hidden).
// An advisory lock and an attribute mark reach only the machine that set them; a second
// desktop that mounts the same share sees neither, but it sees this file. It is made
// exclusively, names the user, host and process, and is refreshed while the text is open,
// so that one left by an editor that ended (its process gone on this host, or not
// refreshed for ten minutes) is known to be stale. On a file system without attributes it
// also carries the working copy's mark, so that recovery still knows whose copy it is.
#include "files/Place.h"
#include "files/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kiv {

struct LockHolder {
    std::string user;
    std::string host;
    long pid = 0;
    int64_t since = 0;      // seconds since the epoch
    int64_t refreshed = 0;  // the file's modification time
    std::string copyMark;   // empty when the file system keeps the mark on the copy
    bool ownedByUser = false;
    // Its editor ended: its process is gone on this host, or it was not refreshed for long.
    bool stale(int64_t now) const;
    // "<user> on <host> (process <pid>) since <time>", for messages.
    std::string describe() const;
};

// Seconds after which a lock file nobody refreshed is stale.
constexpr int64_t kLockFileStaleAfter = 600;
// How often an open text refreshes its lock file.
constexpr int64_t kLockFileRefreshEvery = 60;

class LockFile {
public:
    LockFile() = default;
    // Takes the lock file of the copy at copy. A live one of another window or desktop is
    // refused (EFileRefused naming the holder and source); a stale one is replaced and
    // reported by staleFound(). copyMark is written into it (may be empty).
    static LockFile take(const Place& copy, const std::string& source, const std::string& copyMark);
    // Renames the lock file of the copy at copy, if there is one, to that of the copy set
    // aside as asideCopy (see SetAside), so that the two stay together.
    static void moveWith(const Place& copy, const std::string& asideCopy);
    // The holder that the lock file at copy names, if there is one.
    static std::optional<LockHolder> read(const Place& copy);
    LockFile(LockFile&&) = default;
    LockFile& operator=(LockFile&&);
    ~LockFile();

    bool held() const { return static_cast<bool>(m_fd); }
    const std::optional<LockHolder>& staleFound() const { return m_stale; }
    // Tells other desktops that the editor still runs; a failure is not worth a word.
    void refresh();
    // Writes copyMark in place of the one the lock file holds; a failure is not worth a word
    // (the copy then reads as one this editor cannot vouch for).
    void setCopyMark(const std::string& copyMark);
    // Removes the lock file when it is still ours.
    void release();

private:
    std::optional<Place> m_place;
    UniqueFd m_fd;
    std::optional<LockHolder> m_stale;
    int64_t m_since = 0;
};

}  // namespace kiv
