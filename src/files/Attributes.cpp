#include "files/Attributes.h"

#include "files/FileSystem.h"

#include <cerrno>
#include <initializer_list>
#include <sys/xattr.h>

namespace kiv {
namespace {

// A failure that says the file system, not this attribute, is the trouble.
void learnFrom(int fd, int code) {
    if (code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS || code == EIO) AbilitiesOf(fd).attributes = false;
}

// Whether the file system answers a read of a user attribute or of an ACL with anything but
// "not supported". Asked with reads, never with a list: smbnetfs, which keeps no
// attributes, refuses a read at once, but a list breaks its connection to the server (it
// waits 4 s, answers EIO, and every call on the share fails for seconds after).
bool answersAttributes(int fd) {
    for (const char* name : {"user.kivedit.copy", "system.posix_acl_access"}) {
        if (::fgetxattr(fd, name, nullptr, 0) >= 0) return true;
        const int code = errno;
        if (code != ENOTSUP && code != EOPNOTSUPP && code != ENOSYS && code != EIO) return true;
    }
    return false;
}

}  // namespace

bool KeepsAttributes(int fd) {
    Abilities& abilities = AbilitiesOf(fd);
    if (!abilities.attributesAsked) {
        abilities.attributesAsked = true;
        if (!answersAttributes(fd)) abilities.attributes = false;
    }
    return abilities.attributes;
}

std::vector<std::string> AttributeNames(int fd) {
    if (!KeepsAttributes(fd)) return {};
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) learnFrom(fd, errno);
    if (size <= 0) return {};
    std::string list(static_cast<size_t>(size), '\0');
    size = ::flistxattr(fd, list.data(), list.size());
    std::vector<std::string> names;
    for (size_t at = 0; size > 0 && at < static_cast<size_t>(size);) {
        std::string name(list.c_str() + at);
        at += name.size() + 1;
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::optional<std::string> GetAttribute(int fd, const std::string& name) {
    if (!KeepsAttributes(fd)) return std::nullopt;
    ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) {
        learnFrom(fd, errno);
        return std::nullopt;
    }
    std::string value(static_cast<size_t>(size), '\0');
    size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

bool SetAttribute(int fd, const std::string& name, const std::string& value) {
    if (!KeepsAttributes(fd)) return false;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) return true;
    learnFrom(fd, errno);
    return false;
}

bool RemoveAttribute(int fd, const std::string& name) {
    if (!KeepsAttributes(fd)) return true;
    if (::fremovexattr(fd, name.c_str()) == 0 || errno == ENODATA) return true;
    learnFrom(fd, errno);
    return errno == ENOTSUP || errno == EOPNOTSUPP;
}

}  // namespace kiv
