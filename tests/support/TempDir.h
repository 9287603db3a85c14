#pragma once
// A scratch folder for a test, with helpers to write and read files as bytes.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kiv::test {

class TempDir {
public:
    std::string path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

private:
    QTemporaryDir m_dir;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares byte strings and, when they differ, names the first differing offset
// instead of printing both.
inline ::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    return ::testing::AssertionFailure() << "bytes differ at offset " << i << " (sizes " << actual.size() << " and "
                                         << expected.size() << ")";
}

inline bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

inline std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

}  // namespace kiv::test
