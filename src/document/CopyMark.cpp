/*
 * Turns a working copy's mark into text and back, and compares the recorded source with the
 * present one. The version prefix decides how parse reads a mark.
 */
#include "document/CopyMark.h"

#include <cinttypes>
#include <cstdio>

namespace kiv {
namespace {

constexpr const char* kVersion = "v2";

}  // namespace

std::string CopyMark::text() const {
    // The fields take 104 characters at their fixed widths, so 128 is enough; where, of any
    // length, is added outside the buffer.
    char fields[128];
    std::snprintf(fields, sizeof fields, "%s %020" PRIu64 ":%020" PRId64 ":%020" PRId64 ":%020" PRId64 ":%016" PRIx64 " ",
                  kVersion, source.inode, source.size, source.modifiedNs, bytes, hash);
    return fields + where;
}

std::optional<CopyMark> CopyMark::parse(const std::string& text) {
    CopyMark mark;
    const std::string version = std::string(kVersion) + " ";
    // Without the prefix the whole text is where, and bytes stays -1.
    if (text.rfind(version, 0) != 0) {
        mark.where = text;
        return mark;
    }
    uint64_t inode = 0, hash = 0;
    int64_t size = 0, modified = 0, bytes = 0;
    int used = 0;
    if (std::sscanf(text.c_str() + version.size(),
                    "%20" SCNu64 ":%20" SCNd64 ":%20" SCNd64 ":%20" SCNd64 ":%16" SCNx64 " %n", &inode, &size,
                    &modified, &bytes, &hash, &used) != 5 ||
        used == 0)
        return std::nullopt;
    mark.source.inode = inode;
    mark.source.size = size;
    mark.source.modifiedNs = modified;
    mark.bytes = bytes;
    mark.hash = hash;
    // Cut by position, so where may itself hold spaces and colons.
    mark.where = text.substr(version.size() + static_cast<size_t>(used));
    return mark;
}

bool CopyMark::sourceIs(const FileIdentity& now, bool inodeKept) const {
    return now.size == source.size && now.modifiedNs == source.modifiedNs && (!inodeKept || now.inode == source.inode);
}

}  // namespace kiv
