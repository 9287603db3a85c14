#pragma once
// The file system a store lives on, and the journal mode that suits it.
//
// WAL shares an index between processes through a memory-mapped file, which network
// file systems (NFS, SMB/CIFS, AFS, Coda, 9P, Ceph, Lustre, FUSE mounts such as sshfs)
// do not keep coherent between machines; there the store uses a rollback journal,
// which needs only record locks. The journal is emptied at each commit, not removed: a
// FUSE share hears of the journal's close a moment after it returns, and smbnetfs refuses
// to remove a file still open on the server (EBUSY), which failed the commit and rolled
// the write back at the next open. KIVEDIT_TEST_FS_MAGIC, when set, stands in for the
// file system's magic number (tests only).
#include <string>

namespace kiv {

struct StoreFileSystem {
    unsigned long magic = 0;
    bool network = false;
    std::string name;  // "local", "NFS", "SMB", ...
};

// The file system of path, or of its nearest existing folder when path does not exist.
StoreFileSystem FileSystemOf(const std::string& path);

// "wal" on a local file system, "truncate" (a rollback journal) on a network one.
const char* JournalModeFor(const StoreFileSystem& fs);

}  // namespace kiv
