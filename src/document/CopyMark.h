#pragma once
// The mark a working copy carries (an attribute of the copy, or a line of its lock file where
// the file system keeps no attributes): for which file, folder and user it was made, which
// file the source was when the copy was last written, and the bytes written into it. A copy
// found later is recovered by default only when it is still exactly what the mark says.
#include "files/Files.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kiv {

struct CopyMark {
    std::string where;       // the folder, user and name the copy was made for
    FileIdentity source;     // inode, size and time of the source; device not kept
    int64_t bytes = -1;      // the copy's length as last written; -1 when not recorded
    uint64_t hash = 0;       // ContentHash of those bytes

    // Fields of fixed width before where, so that a mark rewritten keeps its length.
    std::string text() const;
    // A mark of the form text() writes; one that holds where alone (an older editor's) has
    // bytes -1. nullopt for anything else.
    static std::optional<CopyMark> parse(const std::string& text);
    // Whether the source is still the file it was: size and time, and the inode unless
    // inodeKept is false (a FUSE share numbers its files anew at each mount).
    bool sourceIs(const FileIdentity& now, bool inodeKept) const;
};

}  // namespace kiv
