// The REGEDIT4 reader of `kivedit-store import`: any text is either read or refused with
// the store's exception; nothing crashes or reads out of bounds. What was read exports,
// and the export imports into an empty store that exports the same text again.
#include "store/RegeditText.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string scratch(const char* name) {
    const char* dir = std::getenv("KIVEDIT_FUZZ_DIR");
    return std::string(dir ? dir : "/tmp") + "/regedit-fuzz-" + std::to_string(getpid()) + name + ".sqlite";
}

// An empty store at path: the files of the last input removed.
void clear(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
}

std::string exported(kiv::RegistryFile& file) {
    std::ostringstream out;
    kiv::ExportRegedit(file, "", out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = scratch("a"), second = scratch("b");
    clear(first);
    clear(second);
    kiv::RegistryFile store(first);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        kiv::WriteRegedit(store, kiv::ReadRegedit(in));
    } catch (const kiv::Exception&) {
        return 0;  // refused with a message: fine
    }
    // From here on an exception is a fault: it escapes and the fuzzer reports it.
    const std::string text = exported(store);
    kiv::RegistryFile copy(second);
    std::istringstream back(text);
    kiv::WriteRegedit(copy, kiv::ReadRegedit(back));
    if (exported(copy) != text) __builtin_trap();
    return 0;
}
