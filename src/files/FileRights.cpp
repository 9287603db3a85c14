#include "files/FileRights.h"

#include "base/Errors.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiv {
namespace {

constexpr const char* kAclName = "system.posix_acl_access";
// Marks of ours belong to one file: they never travel to another.
constexpr const char* kOurPrefix = "user.kivedit.";

std::vector<std::string> attributeNames(int fd) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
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

std::optional<std::string> attribute(int fd, const std::string& name) {
    ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

bool setAttribute(int fd, const std::string& name, const std::string& value) {
    return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0;
}

}  // namespace

FileRights FileRights::of(int fd, const std::string& shown) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError(errno, shown);
    FileRights rights;
    rights.owner = st.st_uid;
    rights.group = st.st_gid;
    rights.mode = st.st_mode & 07777;
    for (const std::string& name : attributeNames(fd)) {
        if (name.rfind(kOurPrefix, 0) == 0) continue;
        std::optional<std::string> value = attribute(fd, name);
        if (!value) continue;
        if (name == kAclName) rights.acl = std::move(value);
        else rights.attributes.emplace_back(name, std::move(*value));
    }
    return rights;
}

void GiveReadersOf(int fd, const FileRights& rights) {
    // Always given, also when it is our own group: a setgid folder gives its own otherwise.
    const bool grouped = ::fchown(fd, static_cast<uid_t>(-1), rights.group) == 0;
    const unsigned bits = rights.mode & 0666;
    if (!grouped) {
        ::fchmod(fd, bits & 0600);
        return;
    }
    if (::fchmod(fd, bits) != 0) return;
    // The bits first: an ACL set after them gives the group bits back their meaning as its mask.
    if (rights.acl && !setAttribute(fd, kAclName, *rights.acl)) ::fchmod(fd, bits & 0600);
}

bool GiveAllOf(int fd, const FileRights& rights) {
    const uid_t owner = rights.owner == ::geteuid() ? static_cast<uid_t>(-1) : rights.owner;
    if (::fchown(fd, owner, rights.group) != 0) return false;
    if (::fchmod(fd, rights.mode) != 0) return false;
    if (rights.acl && !setAttribute(fd, kAclName, *rights.acl)) return false;
    for (const auto& [name, value] : rights.attributes)
        if (!setAttribute(fd, name, value)) return false;
    return true;
}

}  // namespace kiv
