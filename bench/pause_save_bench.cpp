// The pause a window takes to keep a modified text in its working copy while typing
// pauses: the text of 10 MB and 100 MB taken out of the edit control, made Windows-1250
// and written as a new copy beside the file, against writing the same bytes to a file
// with one write() call, measured in the same run.
#include "codepage/CodePage.h"
#include "document/WorkingCopy.h"
#include "platform/Application.h"
#include "editcontrol/EditControl.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millis(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string text(size_t size) {
    const std::string line = "Sl\xA9tastn\xFD \xBE" "iak \xB5" "ad pod kopcom, \xE1\xE9\xED\xF3\xFA\n";
    std::string s;
    s.reserve(size + line.size());
    while (s.size() < size) s += line;
    s.resize(size);
    return s;
}

template <typename F>
double median(int repeat, F action) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) times.push_back(action());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::TApplication app(argc, argv);
    const char* folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const int repeat = argc > 1 ? std::atoi(argv[1]) : 5;
    std::printf("%-12s %14s %16s   %s\n", "text", "pause save", "plain write", "ratio");
    for (size_t mib : {10u, 100u}) {
        const std::string path = std::string(folder) + "/kivedit-pause-" + std::to_string(mib) + "M.txt";
        const std::string bytes = text(mib << 20);
        std::ofstream(path, std::ios::binary) << bytes;
        kiv::EditControl edit;
        // Opened as the program opens a file: the text goes into the control as the copy is made.
        kiv::TextLoad load(edit, kiv::EstimatedEditUtf8Size(path));
        auto copy = kiv::WorkingCopy::open(
            path, [](const kiv::Leftover&) { return kiv::LeftoverChoice::Discard; }, {},
            [&](const char* data, size_t n) { load.add(data, n); });
        load.commit();
        edit.replaceRange(0, 0, "typed ");

        const double pause = median(repeat, [&] {
            auto start = Clock::now();
            copy->writeCopy([&](kiv::ByteSink& sink) { edit.writeText(sink); });
            return millis(start);
        });
        const double plain = median(repeat, [&] {
            auto start = Clock::now();
            int fd = ::open((path + ".plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
            ::close(fd);
            return millis(start);
        });
        std::printf("%4zu MB      %11.1f ms %13.1f ms   %.2fx of the plain write\n", mib, pause, plain, pause / plain);
        copy.reset();
        for (const std::string& f : {path, path + "~", path + ".plain"}) std::remove(f.c_str());
    }
    return 0;
}
