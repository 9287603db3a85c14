#pragma once
// Byte-exact file access with the program's error messages (EInOutError).
#include <cstddef>
#include "files/FileRights.h"
#include "files/Place.h"
#include "files/UniqueFd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct stat;

namespace kiv {

class InPlaceJournal;

enum class OpenFor { Read, ReadWrite };

// What a file was when it was looked at: a change of any field means that somebody
// wrote, replaced or removed it since.
struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what path names now (links followed); exists is false when nothing is there.
FileIdentity IdentityOf(const std::string& path);
// The identity a stat call found.
FileIdentity IdentityFromStat(const struct stat& st);

// Where bytes go: a file writer, or a buffer in tests.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, size_t n) = 0;
};

class FileReader {
public:
    // Only a regular file is opened (links followed): a FIFO, device, socket or folder is
    // refused at once with EFileRefused, without blocking. ReadWrite demands that the file
    // be writable, as the program's load rule asks of a source.
    FileReader(const std::string& path, OpenFor mode);
    // Reads through a duplicate of fd from offset 0; fd stays the caller's.
    FileReader(int fd, const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads up to capacity bytes; returns 0 at the end of the file.
    size_t read(char* buffer, size_t capacity);
    void rewind() { m_offset = 0; }
    void seek(int64_t offset) { m_offset = offset; }
    int64_t size() const;

private:
    std::string m_path;
    int m_fd = -1;
    int64_t m_offset = 0;
};

// Writes a file so that it is either left as it was or completely replaced, in the folder
// as it was opened (see Place): the bytes go to a new file beside the target, which is given
// the target's owner, group, permission bits, ACL and extended attributes before its first
// byte and then replaces it in one rename. Where that would change what the target is (a
// second hard link, an owner or an attribute that cannot be kept, a folder that cannot be
// written) the target is rewritten in place instead, through its descriptor; then the
// expected size, when given, is reserved first, so that a full disk fails before the first
// byte changes, and its old bytes are kept beside it (InPlaceJournal). Nothing replaces the
// target before commit(); a writer destroyed without commit() leaves it as it was (in place,
// by putting the old bytes back; where even that fails, the next Open does).
class SafeFileWriter : public ByteSink {
public:
    // Flush::No skips the flush to the disk, for files that can be made again.
    enum class Flush { Yes, No };
    // The file at path; a link on the way is followed when trusted (see Place).
    explicit SafeFileWriter(const std::string& path, Flush flush = Flush::Yes, int64_t expectedSize = -1);
    // The file at place. held is the file that stands there (it is rewritten in place where it
    // must be), or -1; then a new file is made with rights, or, without rights, as any new file.
    SafeFileWriter(const Place& place, int held, const FileRights* rights, Flush flush, int64_t expectedSize);
    ~SafeFileWriter() override;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(const char* data, size_t n) override;
    // Puts the text at the name. beforeReplace, when given, runs right before the rename (or
    // before the in-place text is made final) and may throw to stop there. Returns the file
    // now at the name, open for reading and writing.
    UniqueFd commit(const std::function<void()>& beforeReplace = {});
    bool inPlace() const { return m_inPlace; }
    // Called when a share refuses to rename over a file held open (EBUSY): the caller lets go
    // of its own descriptors of the target, and the rename is tried again.
    void setLetGo(std::function<void()> letGo) { m_letGo = std::move(letGo); }

private:
    void start(int held, const FileRights* rights);
    void openInPlace(int held);
    void dropTemp();
    void fail(int code);
    int rename();

    Place m_place;
    UniqueFd m_held;       // the file that stands at the name, when there is one
    std::string m_temp;    // the new file's name in the folder; empty in place
    int m_fd = -1;
    bool m_inPlace = false;
    Flush m_flush;
    bool m_committed = false;
    int64_t m_written = 0;
    int64_t m_expectedSize;
    std::function<void()> m_letGo;
    std::unique_ptr<InPlaceJournal> m_journal;  // in place: the old bytes until the new are whole
};

// A fault that SafeFileWriter meets, so that tests show what a full disk or a failing
// device does to a save without needing one (or the rights to make one): after `after`
// bytes of a writer, its step `at` fails with the error code. Process-wide; hold it with
// test::WriteFaultScope.
struct WriteFault {
    enum class Step { Write, Flush, Replace };
    Step at = Step::Write;
    int code = 0;        // errno
    int64_t after = 0;  // bytes written before a Write fault
    bool endsProcess = false;  // the process ends there at once, as a kill or a crash ends it
};
void SetWriteFault(const WriteFault* fault);  // nullptr: no fault

}  // namespace kiv
