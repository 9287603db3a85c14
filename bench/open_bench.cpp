// Loading and saving big files as the program does, against baselines measured in the
// same run:
//   copy:     the working copy made as Open makes it (the source read once, scanned for
//             what reads differently, converted, the copy written on its own thread), on
//             100 MB, against `tr` with the same seven pairs and a plain `cp`;
//   open:     the same with the text going into the edit control (offscreen) in the same
//             pass, its ratio to the copy alone, and its peak memory against the file size;
//   one line: the same for a 20 MB file that is a single line;
//   save:     the text written back through the working copy (copy, then source, flushed),
//             against the open.
// Each measurement runs in a child process of its own so that its peak memory is its own.
#include "base/Memory.h"
#include "codepage/CodePage.h"
#include "codepage/ReadBack.h"
#include "document/WorkingCopy.h"
#include "editcontrol/EditControl.h"
#include "platform/Application.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void makeText(const std::string& path, size_t size, bool oneLine) {
    std::mt19937 random(42);
    const std::string letters = "abcdefghijklmnoprstuvyz \xA9\xAB\xAE\xB5\xB9\xBB\xBE\xE1\xE9\xED\xF3\xFA";
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        size_t line = oneLine ? size : 60 + random() % 20;
        for (size_t i = 0; i < line && text.size() < size; ++i) text += letters[random() % letters.size()];
        if (!oneLine) text += "\n";
    }
    text.resize(size);
    std::ofstream(path, std::ios::binary) << text;
}

struct Result {
    double seconds;
    double peakMiB;
};

// Runs action in a child; returns its time (printed by the child) and peak memory.
template <typename F>
Result inChild(F action) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double t = action();
        if (write(fds[1], &t, sizeof t) != sizeof t) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double t = 0;
    if (read(fds[0], &t, sizeof t) != sizeof t) t = -1;
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    return {t, usage.ru_maxrss / 1024.0};
}

Result median(std::vector<Result> runs) {
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

template <typename F>
Result measure(int repeat, F action) {
    std::vector<Result> runs;
    for (int i = 0; i < repeat; ++i) runs.push_back(inChild(action));
    return median(runs);
}

double shell(const std::string& command) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return seconds(start);
}

kiv::LeftoverChoice neverAsked(const kiv::Leftover&) {
    std::fprintf(stderr, "a working copy was left over\n");
    std::abort();
}

// The working copy alone, as Open makes it; a copy left by an earlier run goes first, so
// that it is made anew.
double makeWorkingCopy(const std::string& path) {
    std::remove((path + "~").c_str());
    auto start = Clock::now();
    kiv::ReadBackScan scan(kiv::ReadBackScan::Side::Source);
    auto copy = kiv::WorkingCopy::open(path, neverAsked, [&](const char* data, size_t n) { scan.add(data, n); });
    return seconds(start);
}

// Open as the program runs it: the control is made as big as the text first, and takes
// the text piece by piece while the working copy is made; then the first paint.
double openInEditor(int argc, char** argv, const std::string& path, bool alsoSave) {
    kiv::KeepLargeBlocksForReuse();  // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::TApplication app(argc, argv);
    kiv::EditControl edit;
    edit.resize(700, 440);
    edit.show();
    std::remove((path + "~").c_str());
    auto start = Clock::now();
    kiv::ReadBackScan scan(kiv::ReadBackScan::Side::Source);
    kiv::TextLoad text(edit, kiv::EstimatedEditUtf8Size(path));
    auto copy = kiv::WorkingCopy::open(
        path, neverAsked, [&](const char* data, size_t n) { scan.add(data, n); },
        [&](const char* data, size_t n) { text.add(data, n); });
    text.commit();
    QApplication::processEvents();  // the first paint
    double load = seconds(start);
    if (!alsoSave) return load;
    start = Clock::now();
    copy->save([&](kiv::ByteSink& sink) { edit.writeText(sink); }, nullptr);
    return seconds(start);
}

void row(const char* name, Result r, const std::string& ratio) {
    std::printf("%-34s %8.3f s %9.1f MiB   %s\n", name, r.seconds, r.peakMiB, ratio.c_str());
}

std::string ratio(double a, double b, const char* against) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.2fx %s", a / b, against);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string big = std::string(folder) + "/kivedit-bench-100M.txt";
    const std::string line = std::string(folder) + "/kivedit-bench-line20M.txt";
    const int repeat = argc > 1 ? std::atoi(argv[1]) : 3;
    makeText(big, 100u << 20, false);
    makeText(line, 20u << 20, true);
    const double fileMiB = 100;

    Result tr = measure(repeat, [&] {
        return shell("tr '\\251\\253\\256\\265\\271\\273\\276' '\\212\\215\\216\\276\\232\\235\\236' < " + big + " > " +
                     big + ".tr");
    });
    Result copy = measure(repeat, [&] { return shell("cp " + big + " " + big + ".cp"); });
    Result convert = measure(repeat, [&] { return makeWorkingCopy(big); });
    Result open = measure(repeat, [&] { return openInEditor(argc, argv, big, false); });
    Result save = measure(repeat, [&] { return openInEditor(argc, argv, big, true); });
    Result oneLine = measure(1, [&] { return openInEditor(argc, argv, line, false); });

    std::printf("%-34s %10s %13s   %s\n", "what", "time", "peak", "ratio");
    row("tr, seven pairs, 100 MB", tr, "baseline");
    row("cp, 100 MB", copy, "baseline");
    row("working copy, 100 MB", convert, ratio(convert.seconds, tr.seconds, "of tr") + ", " +
                                             ratio(convert.seconds, copy.seconds, "of cp"));
    row("open 100 MB (copy + control)", open,
        ratio(open.seconds, tr.seconds, "of tr") + ", " + ratio(open.seconds, convert.seconds, "of the copy") +
            ", peak " + ratio(open.peakMiB, fileMiB, "the file size"));
    row("save 100 MB (copy + source)", save, ratio(save.seconds, open.seconds, "of the open"));
    row("open 20 MB single line", oneLine,
        ratio(oneLine.seconds, convert.seconds / 5, "of its working copy") + ", peak " +
            ratio(oneLine.peakMiB, 20, "the file size"));
    for (const std::string& f : {big, big + "~", big + ".tr", big + ".cp", line, line + "~"}) std::remove(f.c_str());
    return 0;
}
