#pragma once
// Makes SafeFileWriter meet a fault while it lives (see platform/Files.h).
#include "files/Files.h"

namespace kiv::test {

class WriteFaultScope {
public:
    explicit WriteFaultScope(const WriteFault& fault) { SetWriteFault(&fault); }
    ~WriteFaultScope() { SetWriteFault(nullptr); }
    WriteFaultScope(const WriteFaultScope&) = delete;
    WriteFaultScope& operator=(const WriteFaultScope&) = delete;
};

}  // namespace kiv::test
