#pragma once
// A ByteSink that keeps what it is given, for tests that look at the bytes written.
#include "files/Files.h"

#include <string>

namespace kiv::test {

struct StringSink : ByteSink {
    std::string bytes;
    void write(const char* data, size_t n) override { bytes.append(data, n); }
};

}  // namespace kiv::test
