#pragma once
// The access object over the registry file: a root key and at most one open key.
// Opening a key closes the one opened before, also when the new one cannot be
// opened, so an operation never falls back on an older key. Destruction closes the
// last key.
#include "base/Errors.h"
#include "store/RegistryFile.h"

#include <memory>
#include <optional>
#include <string>

namespace kiv {

// Store errors, with the program's messages ("Failed to set data for '%s'", ...).
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry {
public:
    // Root key HKEY_LOCAL_MACHINE, on the process's store file.
    TRegistry();
    explicit TRegistry(std::shared_ptr<RegistryFile> file);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    RegKey RootKey = HKEY_LOCAL_MACHINE;

    // A leading "\" makes path absolute from the root key; otherwise it is relative to
    // the open key (or the root when none is open). With canCreate the key and its
    // missing parents are created. False when the key cannot be opened.
    bool OpenKey(const std::string& path, bool canCreate);
    void CloseKey();
    // Opens the key without creating it and closes it again.
    bool KeyExists(const std::string& path);

    std::optional<RegKey> CurrentKey() const { return m_current; }
    RegistryFile& file() { return *m_file; }

private:
    std::optional<RegKey> resolve(const std::string& path, bool canCreate);

    std::shared_ptr<RegistryFile> m_file;
    std::optional<RegKey> m_current;
};

}  // namespace kiv
