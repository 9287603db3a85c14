// Any file survives the load map and the save map: same length, and each byte b comes
// back as ToServerCode[ToEditCode[b]].
#include "codepage/CodePage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Scratch files go to $KIVEDIT_FUZZ_DIR (run.sh makes one in memory and removes it).
std::string folder() {
    static const std::string f = [] {
        if (const char* dir = std::getenv("KIVEDIT_FUZZ_DIR")) return std::string(dir);
        char pattern[] = "/tmp/kivedit-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return f;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = folder() + "/a.txt", copy = source + "~", back = folder() + "/b.txt";
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    kiv::ConvertFile(source, copy, kiv::ToEditCode, false);
    kiv::ConvertFile(copy, back, kiv::ToServerCode, false);
    const std::string edited = readAll(copy), saved = readAll(back);
    if (edited.size() != size || saved.size() != size) std::abort();
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(edited[i]) != kiv::ToEditCode[data[i]]) std::abort();
        if (static_cast<unsigned char>(saved[i]) != kiv::ToServerCode[kiv::ToEditCode[data[i]]]) std::abort();
    }
    return 0;
}
