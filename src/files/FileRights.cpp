#include "files/FileRights.h"

#include "base/Errors.h"
#include "files/Attributes.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr const char* kAclName = "system.posix_acl_access";
// Marks of ours belong to one file: they never travel to another.
constexpr const char* kOurPrefix = "user.kivedit.";

// A share that keeps no permission bits of its own (Samba through a bridge) gives every
// file the same ones: the new file then has the source's, whatever the call says.
bool modesAreTheShares(int code) {
    return code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS;
}

}  // namespace

FileRights FileRights::of(int fd, const std::string& shown) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError(errno, shown);
    FileRights rights;
    rights.owner = st.st_uid;
    rights.group = st.st_gid;
    rights.mode = st.st_mode & 07777;
    for (const std::string& name : AttributeNames(fd)) {
        if (name.rfind(kOurPrefix, 0) == 0) continue;
        std::optional<std::string> value = GetAttribute(fd, name);
        if (!value) continue;
        if (name == kAclName) rights.acl = std::move(value);
        else rights.attributes.emplace_back(name, std::move(*value));
    }
    return rights;
}

void GiveReadersOf(int fd, const FileRights& rights) {
    // A folder's default ACL gives every new file readers of its own: a source without an
    // ACL has none of them, so they go before the first byte.
    if (!rights.acl && !RemoveAttribute(fd, kAclName)) {
        ::fchmod(fd, 0600);
        return;
    }
    // Always given, also when it is our own group: a setgid folder gives its own otherwise.
    const bool grouped = ::fchown(fd, static_cast<uid_t>(-1), rights.group) == 0;
    const unsigned bits = rights.mode & 0666;
    if (!grouped) {
        ::fchmod(fd, bits & 0600);
        return;
    }
    if (::fchmod(fd, bits) != 0) return;
    // The bits first: an ACL set after them gives the group bits back their meaning as its mask.
    if (rights.acl && !SetAttribute(fd, kAclName, *rights.acl)) ::fchmod(fd, bits & 0600);
}

bool GiveAllOf(int fd, const FileRights& rights) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    // A share gives our new files an owner of its own (sshfs without idmap: the server's
    // account); the source made by us there has that owner too and is kept as it is.
    const uid_t owner = rights.owner == now.st_uid ? static_cast<uid_t>(-1) : rights.owner;
    const gid_t group = rights.group == now.st_gid ? static_cast<gid_t>(-1) : rights.group;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && ::fchown(fd, owner, group) != 0)
        return false;
    if ((now.st_mode & 07777) != rights.mode && ::fchmod(fd, rights.mode) != 0 && !modesAreTheShares(errno))
        return false;
    if (rights.acl && !SetAttribute(fd, kAclName, *rights.acl)) return false;
    for (const auto& [name, value] : rights.attributes)
        if (!SetAttribute(fd, name, value)) return false;
    return true;
}

}  // namespace kiv
