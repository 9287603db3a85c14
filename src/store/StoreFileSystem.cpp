/*
 * Asks the kernel for the type number of the file system under a path and looks it up in a table
 * of network ones. A match sets both the name shown and the journal mode; a number not in the
 * table counts as local.
 */
#include "store/StoreFileSystem.h"

#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>

namespace kiv {
namespace {

struct KnownNetwork {
    unsigned long magic;
    const char* name;
};

const KnownNetwork NetworkFileSystems[] = {
    {0x6969, "NFS"},          {0x517b, "SMB"},         {0xff534d42, "CIFS"},     {0xfe534d42, "SMB2"},
    {0x5346414f, "AFS"},      {0x6b414653, "AFS"},     {0x73757245, "Coda"},     {0x564c, "NCP"},
    {0x01021997, "9P"},       {0x00c36400, "Ceph"},    {0x0bd00bd0, "Lustre"},   {0x65735546, "FUSE"},
};

unsigned long magicOf(const std::string& path) {
    if (const char* fake = std::getenv("KIVEDIT_TEST_FS_MAGIC"); fake && *fake) return std::strtoul(fake, nullptr, 0);
    namespace fs = std::filesystem;
    fs::path at = fs::absolute(path);
    struct statfs info{};
    // Any failure climbs to the parent folder; at the root the answer is 0, which no table entry
    // has, so it reads as local.
    while (statfs(at.c_str(), &info) != 0) {
        if (!at.has_parent_path() || at.parent_path() == at) return 0;
        at = at.parent_path();
    }
    // A signed f_type could arrive sign-extended, and 0xff534d42 would then miss its entry.
    return static_cast<unsigned long>(info.f_type) & 0xffffffffUL;
}

}  // namespace

StoreFileSystem FileSystemOf(const std::string& path) {
    StoreFileSystem fs;
    fs.magic = magicOf(path);
    fs.name = "local";
    for (const KnownNetwork& known : NetworkFileSystems)
        if (known.magic == fs.magic) {
            fs.network = true;
            fs.name = known.name;
        }
    return fs;
}

const char* JournalModeFor(const StoreFileSystem& fs) {
    return fs.network ? "truncate" : "wal";
}

}  // namespace kiv
