/*
 * Keeps one current key on a shared store and opens paths from it or from the root.
 */
#include "store/Registry.h"

namespace kiv {

TRegistry::TRegistry() : TRegistry(RegistryFile::shared()) {}

TRegistry::TRegistry(std::shared_ptr<RegistryFile> file) : m_file(std::move(file)) {}

TRegistry::~TRegistry() {
    CloseKey();
}

std::optional<RegKey> TRegistry::resolve(const std::string& path, bool canCreate) {
    const bool absolute = !path.empty() && path.front() == '\\';
    // A leading backslash means from the root, as does having no current key.
    const RegKey base = absolute || !m_current ? RootKey : *m_current;
    const std::string relative = absolute ? path.substr(1) : path;
    return canCreate ? m_file->createKey(base, relative) : m_file->openKey(base, relative);
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
    std::optional<RegKey> key = resolve(path, canCreate);
    // Closed only after resolve(), which may need the old key as its base. A failed open leaves no
    // current key.
    CloseKey();
    m_current = key;
    return m_current.has_value();
}

void TRegistry::CloseKey() {
    if (m_current) m_file->closeKey(*m_current);
    m_current.reset();
}

bool TRegistry::KeyExists(const std::string& path) {
    std::optional<RegKey> key = resolve(path, false);
    if (key) m_file->closeKey(*key);
    return key.has_value();
}

}  // namespace kiv
