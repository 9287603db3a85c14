#pragma once
// The mounts that tests/servers/mounts.sh made, as it listed them in its mounts.tsv (named
// by $KIV_SERVERS_LIST): a row per file system, with the folder to edit in, the folder on
// the server's side behind it and a second mount of that folder, where there are such.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kiv::test {

struct ServerRow {
    std::string name;
    bool mounted = false;
    std::string mount;   // the folder as the desktop sees it
    std::string server;  // the same folder on the server's side; empty for a local image
    std::string second;  // a second mount of the same folder (a second desktop); may be empty
    std::string note;    // how it is reached, or why it was skipped
};

// The rows in the order of the table; the names mounts.sh gives them.
// A row's name as a test's name ("sshfs-idmap" -> "sshfs_idmap").
inline std::string rowTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

inline const std::vector<std::string>& serverRowNames() {
    static const std::vector<std::string> names = {"sshfs-idmap", "sshfs-plain", "smbnetfs", "gvfs-smb", "gvfs-sftp",
                                                   "gvfs-nfs",    "vfat",        "exfat",    "btrfs",    "xfs"};
    return names;
}

inline std::string serverListPath() {
    const char* p = std::getenv("KIV_SERVERS_LIST");
    return p ? p : "";
}

// The row named, or the reason it cannot be used (in note, with mounted false).
inline ServerRow findServerRow(const std::string& name) {
    ServerRow row;
    row.name = name;
    const std::string path = serverListPath();
    std::ifstream in(path);
    if (path.empty() || !in) {
        row.note = "no list of mounts: run tests/servers/mounts.sh up DIR as root and set KIV_SERVERS_LIST=DIR/mounts.tsv";
        return row;
    }
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field == "-" ? "" : field);
        if (fields.size() < 6 || fields[0] != name) continue;
        row.mounted = fields[1] == "mounted";
        row.mount = fields[2];
        row.server = fields[3];
        row.second = fields[4];
        row.note = fields[5];
        return row;
    }
    row.note = "not in " + path;
    return row;
}

}  // namespace kiv::test
