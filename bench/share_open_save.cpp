// Open and Save of one file as the program does them, timed: the working copy made beside
// the file (the text heard as it is made, as the window takes it); a letter typed and the
// pause save; Save (the copy holds the text already: converted into the file, the copy
// removed); another letter and Save at once (the copy written first). For
// bench/share_bench.sh, which times cp to, from and within the same folder beside it.
//   share_open_save FILE     prints "open", "pause", "save" and "typed" with SECONDS each,
//                            or "error MESSAGE"
#include "document/WorkingCopy.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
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
        // The window makes room for the whole text before the load, as here.
        std::string text;
        text.reserve(static_cast<size_t>(std::filesystem::file_size(argv[1])));
        auto start = Clock::now();
        auto wc = kiv::WorkingCopy::open(
            argv[1], [](const kiv::Leftover&) { return kiv::LeftoverChoice::Discard; }, {},
            [&](const char* data, size_t n) { text.append(data, n); });
        if (!wc) throw std::runtime_error("the open was cancelled");
        std::printf("open %.3f\n", seconds(start));
        const kiv::WriteText give = [&](kiv::ByteSink& sink) { sink.write(text.data(), text.size()); };
        text[0] = text[0] == 'a' ? 'b' : 'a';
        start = Clock::now();
        wc->writeCopy(give);
        std::printf("pause %.3f\n", seconds(start));
        start = Clock::now();
        wc->save(give, nullptr);
        std::printf("save %.3f\n", seconds(start));
        text[0] = text[0] == 'a' ? 'b' : 'a';
        start = Clock::now();
        wc->save(give, nullptr);
        std::printf("typed %.3f\n", seconds(start));
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
    return 0;
}
