// Open and Save of one file as the program does them, timed: the working copy made beside
// the file (the text heard as it is made, as the window takes it), then Save of that text
// (the copy written, converted into the file, the copy removed). For bench/share_bench.sh,
// which times cp to and from the same folder beside it.
//   share_open_save FILE     prints "open SECONDS" and "save SECONDS", or "error MESSAGE"
#include "document/WorkingCopy.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        std::string text;
        auto start = Clock::now();
        auto wc = kiv::WorkingCopy::open(
            argv[1], [](const kiv::Leftover&) { return kiv::LeftoverChoice::Discard; }, {},
            [&](const char* data, size_t n) { text.append(data, n); });
        if (!wc) throw std::runtime_error("the open was cancelled");
        std::printf("open %.3f\n", seconds(start));
        start = Clock::now();
        wc->save([&](kiv::ByteSink& sink) { sink.write(text.data(), text.size()); }, nullptr);
        std::printf("save %.3f\n", seconds(start));
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
    return 0;
}
