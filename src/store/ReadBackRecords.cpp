/*
 * Keeps one bitmap per file path in the store, under a key named by a hash of the path. Both
 * reading and writing first get the store through file(), then reach the key through keyPath().
 * The path is stored beside the bitmap, and a reader compares it before it believes the record.
 */
#include "store/ReadBackRecords.h"

#include <cstdint>
#include <cstdio>

namespace kiv {
namespace {

const std::string kPathValue = "Path";
const std::string kCharactersValue = "Characters";

// Another program's write lock is waited for this long, not the store's usual patience:
// the record is not worth holding an Open up.
constexpr BusyPatience kPatience{250, 1};

// FNV-1a, 64 bits: the same name for the same path in every build.
uint64_t pathHash(const std::string& path) {
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char byte : path) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

std::string ReadBackRecords::keyPath(const std::string& path) {
    // Sixteen hexadecimal digits and the closing zero; the padding gives every key name the same
    // length.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(pathHash(path)));
    return ReadBackRoot + name;
}

RegistryFile& ReadBackRecords::file() {
    const std::string path = RegistryFile::defaultPath();
    // The store is opened again only when the default path has changed since the last use.
    if (!m_file || m_file->path() != path) {
        m_file = std::make_unique<RegistryFile>(path);
        m_file->setPatience(kPatience);
    }
    return *m_file;
}

std::optional<std::string> ReadBackRecords::read(const std::string& path) {
    RegistryFile& store = file();
    RegistryFile::Session session(store);
    const std::optional<RegKey> key = store.openKey(HKEY_LOCAL_MACHINE, keyPath(path));
    if (!key) return std::nullopt;
    const std::optional<RegValue> recordedPath = store.queryValue(*key, kPathValue);
    // Two paths can share a hash, so a key holding another path counts as no record.
    if (!recordedPath || recordedPath->data != path) return std::nullopt;
    std::optional<RegValue> bitmap = store.queryValue(*key, kCharactersValue);
    if (!bitmap || bitmap->type != REG_BINARY || bitmap->data.size() != kBitmapSize) return std::nullopt;
    return std::move(bitmap->data);
}

bool ReadBackRecords::write(const std::string& path, const std::string& bitmap) {
    RegistryFile& store = file();
    RegistryFile::Transaction transaction(store);
    if (!transaction.active()) return false;
    const std::optional<RegKey> key = store.createKey(HKEY_LOCAL_MACHINE, keyPath(path));
    // The chain stops at the first failure, so the commit is reached only with both values set.
    return key && store.setValue(*key, kPathValue, REG_BINARY, path) &&
           store.setValue(*key, kCharactersValue, REG_BINARY, bitmap) && transaction.commit();
}

}  // namespace kiv
