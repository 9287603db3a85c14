#pragma once
// Runs the kivedit-store tool as a separate process on a scratch store.
#include "TempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kiv::test {

struct ToolRun {
    int rc = -1;
    std::string out, err;
};

struct ToolOptions {
    bool unprivileged = false;  // as nobody when we are root, since root may write anything
    std::string outFile;        // standard output goes here instead of a scratch file
};

// A copy of the tool that nobody can run wherever the build lies (a clone in root's home or
// in a mktemp -d folder cannot be entered by other users), removed when the tests end.
inline const std::string& toolForNobody() {
    struct Copy {
        std::string folder, tool;
        Copy() {
            char name[] = "/tmp/kivedit-store-tool.XXXXXX";
            if (!mkdtemp(name)) return;
            folder = name;
            tool = folder + "/kivedit-store";
            chmod(folder.c_str(), 0755);
            std::ifstream in(KIVEDIT_STORE_TOOL, std::ios::binary);
            std::ofstream(tool, std::ios::binary) << in.rdbuf();
            chmod(tool.c_str(), 0755);
        }
        ~Copy() {
            if (!tool.empty()) unlink(tool.c_str());
            if (!folder.empty()) rmdir(folder.c_str());
        }
    };
    static const Copy copy;
    return copy.tool;
}

// Starts the tool with --store store (none when store is empty); its output goes to
// the two files.
inline pid_t spawnTool(const std::vector<std::string>& args, const std::string& store, const std::string& outFile,
                       const std::string& errFile, bool unprivileged = false) {
    std::vector<std::string> argv;
    const bool asNobody = unprivileged && geteuid() == 0;
    if (asNobody) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(asNobody ? toolForNobody() : std::string(KIVEDIT_STORE_TOOL));
    if (!store.empty()) {
        argv.push_back("--store");
        argv.push_back(store);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> c;
        for (auto& a : argv) c.push_back(a.data());
        c.push_back(nullptr);
        execv(c[0], c.data());
        _exit(127);
    }
    return pid;
}

inline ToolRun runTool(const TempDir& dir, const std::string& store, const std::vector<std::string>& args,
                       const ToolOptions& options = {}) {
    static int n = 0;
    ++n;
    const std::string out = options.outFile.empty() ? dir.path("out" + std::to_string(n)) : options.outFile;
    const std::string err = dir.path("err" + std::to_string(n));
    int status = 0;
    waitpid(spawnTool(args, store, out, err, options.unprivileged), &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, options.outFile.empty() ? readBytes(out) : "",
            readBytes(err)};
}

}  // namespace kiv::test
