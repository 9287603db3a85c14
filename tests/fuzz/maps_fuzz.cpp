// Any file survives the load map and the save map as the working copy applies them (a
// file read piece by piece): same length, and each byte b comes back as
// ToServerCode[ToEditCode[b]].
#include "codepage/CodePage.h"
#include "StringSink.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

std::string convert(const std::string& path, const kiv::ByteMap& map) {
    kiv::FileReader reader(path, kiv::OpenFor::Read);
    kiv::test::StringSink sink;
    kiv::ConvertBytes(reader, sink, map);
    return sink.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = folder() + "/a.txt", copy = source + "~";
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    const std::string edited = convert(source, kiv::ToEditCode);
    std::ofstream(copy, std::ios::binary) << edited;
    const std::string saved = convert(copy, kiv::ToServerCode);
    if (edited.size() != size || saved.size() != size) std::abort();
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(edited[i]) != kiv::ToEditCode[data[i]]) std::abort();
        if (static_cast<unsigned char>(saved[i]) != kiv::ToServerCode[kiv::ToEditCode[data[i]]]) std::abort();
    }
    return 0;
}
