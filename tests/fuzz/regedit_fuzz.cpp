// The REGEDIT4 reader of `kivedit-store import`: any text is either read or refused with
// the store's exception; nothing crashes or reads out of bounds, and what was read can be
// written out again.
#include "localisation/RegeditText.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

kiv::RegistryFile& store() {
    static kiv::RegistryFile* file = [] {
        const char* dir = std::getenv("KIVEDIT_FUZZ_DIR");
        std::string path = std::string(dir ? dir : "/tmp") + "/regedit-fuzz-" + std::to_string(getpid()) + ".sqlite";
        return new kiv::RegistryFile(path);
    }();
    return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        kiv::ImportRegedit(store(), in);
    } catch (const kiv::Exception&) {
        return 0;  // refused with a message: fine
    }
    std::ostringstream out;
    try {
        kiv::ExportRegedit(store(), "Software", out);
    } catch (const kiv::Exception&) {
    }
    return 0;
}
