/*
 * Walks a path one name at a time, opening each folder relative to the descriptor of the one
 * before, and ends with a folder's descriptor and a last name that was no link when looked at.
 * Links are read here and spliced into the names still to walk instead of being left to the
 * kernel, so that checkTrusted can judge a link before it has an effect. folderText runs beside
 * the descriptor for messages; lookups go by the descriptor. sibling() reuses the folder reached
 * without a second walk.
 */
#include "files/Place.h"

#include "base/Errors.h"
#include "base/ReadableName.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr int kMostLinks = 40;  // as the kernel's own walk

// Empty names are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing, so the caller must
// look at path[0] to know an absolute path.
std::deque<std::string> split(const std::string& path) {
    std::deque<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at) parts.push_back(path.substr(at, end - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parentText(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return folder.empty() || folder == "." ? ".." : "";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// An owner without a passwd entry is told by number, as "user 1001".
std::string ownerName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return "user " + std::to_string(uid);
}

// O_NOFOLLOW makes the open fail when a link took the folder's place after resolve() looked at the
// name. O_PATH asks for no read permission on the folder.
UniqueFd openFolder(int at, const char* name, const std::string& shown) {
    const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw EInOutError(errno, shown);
    return UniqueFd(fd);
}

// readlinkat ends the target with no zero byte, so the length has to come from its result.
std::string linkTarget(int folder, const std::string& name, const std::string& shown) {
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folder, name.c_str(), target, sizeof target);
    if (n < 0) throw EInOutError(errno, shown);
    return std::string(target, static_cast<size_t>(n));
}

// The folder is judged through the descriptor the link was read from, not by its name, which could
// lead elsewhere by now.
void checkTrusted(int folder, const struct stat& link, const std::string& shown, const std::string& target) {
    struct stat there {};
    if (::fstat(folder, &there) != 0) throw EInOutError(errno, shown);
    if (LinkIsTrusted(link.st_uid, there.st_uid, there.st_mode)) return;
    throw EFileRefused(ReadableName(shown) + " is a symbolic link to " + ReadableName(target) + " that belongs to " +
                           ownerName(link.st_uid) + ", not to you, in a folder that others can write.",
                       "It was not followed, so that nobody else decides which file the editor opens or "
                       "writes. Nothing was changed.");
}

}  // namespace

// For user 1000, a link of user 1001 passes in a folder of mode 0755 but not in one of mode 0775;
// in root's /tmp (01777) it is refused too, while root's own link there passes.
bool LinkIsTrusted(unsigned linkOwner, unsigned folderOwner, unsigned folderMode) {
    if (linkOwner == ::geteuid()) return true;
    // A folder nobody but its owner writes: whatever link stands there, its owner put or kept it.
    if ((folderMode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // In a sticky folder nobody renames another's entry, but in a team folder any member who
    // makes a sticky subfolder owns it and its links: only an administrator's (/tmp) is trusted.
    return (folderMode & S_ISVTX) != 0 && folderOwner == 0 && linkOwner == 0;
}

// m_shown is built from the members, as the parameters are already moved from; this needs
// m_folderText and m_name declared before it.
Place::Place(UniqueFd folder, std::string folderText, std::string name)
    : m_folder(std::move(folder)), m_folderText(std::move(folderText)), m_name(std::move(name)),
      m_shown(joined(m_folderText, m_name)) {}

Place Place::resolve(const std::string& path) {
    if (path.empty()) throw EInOutError(ENOENT, path);
    const bool absolute = path[0] == '/';
    std::string folderText = absolute ? "/" : "";
    UniqueFd folder = openFolder(AT_FDCWD, absolute ? "/" : ".", absolute ? "/" : ".");
    std::deque<std::string> parts = split(path);
    if (parts.empty()) throw EFileRefused(ReadableName(path) + " is not a regular file");
    int links = 0;
    std::string lastLink;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        const std::string shown = joined(folderText, part);
        if (part == ".") {
            if (parts.empty()) throw EFileRefused(ReadableName(path) + " is not a regular file");
            continue;
        }
        struct stat st {};
        const bool exists = ::fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // Only the last name may be missing, and only with ENOENT; errno is still the one fstatat
        // set.
        if (!exists && (errno != ENOENT || !parts.empty())) throw EInOutError(errno, path);
        if (exists && S_ISLNK(st.st_mode)) {
            const std::string target = linkTarget(folder.get(), part, shown);
            checkTrusted(folder.get(), st, shown, target);
            if (++links > kMostLinks) throw EInOutError(ELOOP, path);
            lastLink = parts.empty() ? target : std::string();
            std::deque<std::string> more = split(target);
            if (more.empty()) throw EInOutError(ENOENT, shown);
            // The target's names go before those left: with "d" a link to "a/b", "d/x" goes on as
            // "a", "b", "x". They pass through the same checks, links among them included.
            parts.insert(parts.begin(), more.begin(), more.end());
            // A relative target goes on from the folder the link stands in, which is still open;
            // an absolute one starts again at the root.
            if (target[0] == '/') {
                folder = openFolder(AT_FDCWD, "/", "/");
                folderText = "/";
            }
            continue;
        }
        if (parts.empty()) {
            Place place(std::move(folder), folderText, part);
            place.m_linkFollowed = lastLink;
            return place;
        }
        // The kernel finds the parent from the descriptor, so after a followed link it is the
        // parent of the folder reached, not of the one the link stood in.
        if (part == "..") {
            folder = openFolder(folder.get(), "..", shown);
            folderText = parentText(folderText);
        } else {
            folder = openFolder(folder.get(), part.c_str(), shown);
            folderText = shown;
        }
    }
    throw EFileRefused(ReadableName(path) + " is not a regular file");
}

std::string Place::folderShown() const {
    if (!m_folderText.empty()) return m_folderText;
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(m_folder.get());
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : ".";
}

// The duplicate gives the new Place a descriptor of its own on the same open folder, so neither
// depends on how long the other lives.
Place Place::sibling(const std::string& name) const {
    const int fd = ::fcntl(m_folder.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw EInOutError(errno, m_shown);
    return Place(UniqueFd(fd), m_folderText, name);
}

}  // namespace kiv
