#pragma once
// Who may read a file, as recorded from its descriptor: owner, group, permission bits, ACL
// and the other extended attributes. A new file that is to stand for it (its working copy,
// a temporary file, the file saved in its place) is given them before its first byte.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv {

struct FileRights {
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0600;  // permission bits only
    std::optional<std::string> acl;  // the access ACL, when the file has one
    std::vector<std::pair<std::string, std::string>> attributes;  // the rest, by name

    // What fd's file has now; throws EInOutError naming shown.
    static FileRights of(int fd, const std::string& shown);
};

// Gives a new file of ours (made 0600) the group, permission bits and ACL of rights, in that
// order. Where the group or the ACL cannot be given, no group or other bits are set, so the
// file is never readable by more people than the one recorded.
void GiveReadersOf(int fd, const FileRights& rights);

// Gives fd everything rights records (owner, group, bits, ACL, attributes); false when any
// of it cannot be kept, so that the caller can choose another way.
bool GiveAllOf(int fd, const FileRights& rights);

}  // namespace kiv
