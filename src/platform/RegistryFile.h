#pragma once
// A registry-like tree of keys and typed values kept in one SQLite file.
//
// Names keep their case and compare case-insensitively (full Unicode case folding,
// so Č/č and Ж/ж are the same name). Subkeys enumerate in case-insensitive name
// order, values in creation order; setting an existing value keeps its place.
// Key names are never empty and never contain "\"; value names may be empty (the
// unnamed default value). Data are bytes stored exactly, with their type.
//
// Several processes may share the file: WAL journal, a busy timeout of several
// seconds, one transaction per write, the last write wins. A file that cannot be
// written (read-only file or folder, no folder) gives a store without keys: every
// open and create fails. A damaged file does the same and records a message that
// names it (problem()). No call throws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kiv {

using RegKey = int64_t;
// The root of the tree: HKEY_LOCAL_MACHINE. It exists whenever the store is usable.
inline constexpr RegKey HKEY_LOCAL_MACHINE = 0;

enum RegType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

struct RegKeyInfo {
    uint32_t subKeys = 0;
    uint32_t values = 0;
    uint32_t maxSubKeyLen = 0;    // bytes of the longest subkey name
    uint32_t maxValueNameLen = 0; // bytes of the longest value name
};

struct RegValue {
    uint32_t type = REG_NONE;
    std::string data;
};

class RegistryFile {
public:
    // Opens (creating it and its folder when missing) the store at path.
    explicit RegistryFile(const std::string& path);
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    // $KIVEDIT_STORE, else $XDG_DATA_HOME/kivedit/store.sqlite (~/.local/share when unset).
    static std::string defaultPath();
    // The process's connection to defaultPath(); reopened when that path changes.
    static std::shared_ptr<RegistryFile> shared();

    const std::string& path() const { return m_path; }
    bool usable() const { return m_db != nullptr; }
    // Empty, or why a damaged store is not used (names the file).
    const std::string& problem() const { return m_problem; }

    // path is relative to parent, parts separated by "\" (empty parts are skipped).
    std::optional<RegKey> createKey(RegKey parent, const std::string& path);
    std::optional<RegKey> openKey(RegKey parent, const std::string& path);
    void closeKey(RegKey) {}

    std::optional<RegKeyInfo> queryInfo(RegKey key);
    std::optional<std::string> enumKey(RegKey key, uint32_t index);
    std::optional<std::string> enumValue(RegKey key, uint32_t index);
    // The value's type and size (in bytes) without its data.
    std::optional<std::pair<uint32_t, uint32_t>> queryValueSize(RegKey key, const std::string& name);
    std::optional<RegValue> queryValue(RegKey key, const std::string& name);
    bool setValue(RegKey key, const std::string& name, uint32_t type, const std::string& data);

    // True when key is ancestor itself or lies below it.
    bool isWithin(RegKey key, RegKey ancestor);

    // Case folding used for every name comparison.
    static std::string fold(const std::string& name);

private:
    struct Snapshot {
        std::vector<std::string> subKeys, values;
    };
    bool open();
    bool exec(const char* sql);
    sqlite3_stmt* statement(const char* sql);
    template <typename F> bool writeTransaction(F&& body);
    std::optional<RegKey> childKey(RegKey parent, const std::string& name);
    void noteFailure(int code);
    // Whether a step gave a row; a step that failed is noted.
    bool foundRow(int stepResult);
    // The names the query (?1 key) lists, or false when it failed.
    bool listNames(const char* sql, RegKey key, std::vector<std::string>& names);
    void close();
    // The name at index from the key's last listing, else from the query (?1 key, ?2 index).
    std::optional<std::string> enumName(RegKey key, uint32_t index, std::vector<std::string> Snapshot::*names,
                                        const char* sql);

    std::string m_path;
    std::string m_problem;
    sqlite3* m_db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
    // Keys are never removed, so a resolved name stays valid.
    std::unordered_map<std::string, RegKey> m_keyCache;   // parent id \ folded name
    std::unordered_map<std::string, RegKey> m_pathCache;  // parent id / path as asked
    // The names listed by the last queryInfo of each key; enumeration by index
    // reads from it, so that a listing costs one query, not one per name.
    std::unordered_map<RegKey, Snapshot> m_snapshots;
};

}  // namespace kiv
