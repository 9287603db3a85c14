#pragma once
// A scratch folder for a test, with helpers to write and read files as bytes.
#include <QTemporaryDir>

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

inline bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

inline std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

}  // namespace kiv::test
