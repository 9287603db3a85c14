#pragma once
// The one record the program keeps in the store besides the languages: which characters
// that read differently each file held when its Open box last showed, so that the box's
// "You will not be told again for this file" holds across starts. A key per file under
// ReadBackRoot, named by a hash of the file's path, holds the path itself (two paths of one
// hash take turns in the key) and the characters' bitmap. Like everything in the store,
// a record is never removed.
//
// A store that is missing, damaged, read-only or kept busy by another program reads no
// record and keeps none, after a short wait at most: the box then comes as at a first
// Open. Nothing here throws.
#include "store/RegistryFile.h"

#include <memory>
#include <optional>
#include <string>

namespace kiv {

inline const std::string ReadBackRoot = "\\Software\\KIV\\KivEditor Read-back\\";

class ReadBackRecords {
public:
    // Bytes 0x00-0xFF as 32 bytes: bit b % 8 of byte b / 8 is byte b.
    static constexpr size_t kBitmapSize = 32;

    // The bitmap recorded for path (the file's name as bytes), if any.
    std::optional<std::string> read(const std::string& path);
    // Records bitmap for path; false when the store did not take it.
    bool write(const std::string& path, const std::string& bitmap);

    // The key of path's record, below the root key.
    static std::string keyPath(const std::string& path);

private:
    RegistryFile& file();

    std::unique_ptr<RegistryFile> m_file;  // on the store's path at the last use
};

}  // namespace kiv
