#pragma once
// Which characters that read differently each file held when its Open box last showed:
// the box comes again for a file only when it holds one it did not hold then. Kept for the
// session, beside the recent list. Widget-free.
#include "codepage/ReadBack.h"

#include <bitset>
#include <map>
#include <string>

namespace kiv {

class ReadBackSeen {
public:
    // True when the scan of file holds an affected character the file's last box did not.
    bool isNew(const std::string& file, const ReadBackScan& scan) const;
    // The box showed for file now, for what the scan holds.
    void shown(const std::string& file, const ReadBackScan& scan);

private:
    static std::bitset<256> held(const ReadBackScan& scan);
    std::map<std::string, std::bitset<256>> m_seen;
};

}  // namespace kiv
