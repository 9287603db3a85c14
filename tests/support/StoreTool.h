#pragma once
// Runs the kivedit-store tool as a separate process on a scratch store.
#include "TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// Starts the tool with --store store (none when store is empty); its output goes to
// the two files.
inline pid_t spawnTool(const std::vector<std::string>& args, const std::string& store, const std::string& outFile,
                       const std::string& errFile, bool unprivileged = false) {
    std::vector<std::string> argv;
    if (unprivileged && geteuid() == 0)
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(KIVEDIT_STORE_TOOL);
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
