#pragma once
// Byte-exact file access with the program's error messages (EInOutError).
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

enum class OpenFor { Read, ReadWrite };

class FileReader {
public:
    // ReadWrite demands that the file be writable, as the program's load rule asks of a source.
    FileReader(const std::string& path, OpenFor mode);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads up to capacity bytes; returns 0 at the end of the file.
    size_t read(char* buffer, size_t capacity);
    int64_t size() const;

private:
    std::string m_path;
    int m_fd = -1;
};

// Writes a file so that it is either left as it was or completely replaced.
// The bytes go to a new file beside the target (the target of a symbolic link),
// which takes the target's permission bits and owner and then replaces it in one
// rename. Where that would change what the target is (a second hard link, an owner
// that cannot be kept, a folder that cannot be written) the target is rewritten in
// place instead. Nothing replaces the target before commit(); a writer destroyed
// without commit() leaves it untouched (except in place, where it may be partial).
class SafeFileWriter {
public:
    // Flush::No skips the flush to the disk, for files that can be made again.
    enum class Flush { Yes, No };
    explicit SafeFileWriter(const std::string& path, Flush flush = Flush::Yes);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(const char* data, size_t n);
    void commit();
    bool inPlace() const { return m_inPlace; }

private:
    void openInPlace();
    void fail(int code);

    std::string m_path;    // what the user named
    std::string m_target;  // the file that is replaced (a link resolved)
    std::string m_temp;
    int m_fd = -1;
    bool m_inPlace = false;
    Flush m_flush;
    bool m_committed = false;
    int64_t m_written = 0;
};

void deleteFile(const std::string& path);

}  // namespace kiv
