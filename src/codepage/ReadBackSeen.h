#pragma once
// Which characters that read differently each file held when its Open box last showed:
// the box comes again for a file only when it holds one it did not hold then. Kept for the
// session, and across sessions in whatever memory the window gives it. Widget-free.
#include "codepage/ReadBack.h"

#include <bitset>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kiv {

class ReadBackSeen {
public:
    using Held = std::bitset<256>;  // bit b: the file held byte b
    // What outlives the session: recall gives what a file's last box was shown for (none when
    // no box was recorded), keep records a box. Either may be left empty.
    struct Memory {
        std::function<std::optional<Held>(const std::string& file)> recall;
        std::function<void(const std::string& file, const Held& held)> keep;
    };

    explicit ReadBackSeen(Memory memory = {}) : m_memory(std::move(memory)) {}

    // True when the scan of file holds an affected character the file's last box did not.
    // The memory is asked once per file a session.
    bool isNew(const std::string& file, const ReadBackScan& scan);
    // The box showed for file now, for what the scan holds.
    void shown(const std::string& file, const ReadBackScan& scan);

    // Held as 32 bytes (bit b % 8 of byte b / 8), and back; a wrong size gives none.
    static std::string toBytes(const Held& held);
    static std::optional<Held> fromBytes(const std::string& bytes);

private:
    static Held held(const ReadBackScan& scan);

    Memory m_memory;
    std::map<std::string, std::optional<Held>> m_seen;  // none: no box recorded anywhere
};

}  // namespace kiv
