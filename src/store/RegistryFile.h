#pragma once
// A registry-like tree of keys and typed values kept in one SQLite file.
//
// Names keep their case and compare case-insensitively (full Unicode case folding,
// so Č/č and Ж/ж are the same name). Subkeys enumerate in case-insensitive name
// order, values in creation order; setting an existing value keeps its place.
// Names are UTF-8 without zero bytes; key names are never empty and hold no "\"
// and no line break, and keys lie at most MaxKeyDepth levels below the root; value
// names may be empty (the unnamed default value). Data are bytes stored exactly,
// with their type.
//
// No connection stays open between calls: each call, or each Session around several,
// opens the file and closes it again, so the locks SQLite holds live only as long as
// one operation (and are held on the connection's own descriptor, see StoreLocks.h).
// Reading creates nothing: a missing file reads as a store without keys; the first
// write creates the file and its folder.
//
// Several processes may share the file: WAL journal (a rollback journal on a network
// file system, see StoreFileSystem.h), a busy timeout, one transaction per write
// unless a Transaction groups several, the last write wins. A file that cannot be
// written (read-only file or folder) gives a store without keys: every open and
// create fails. A damaged file does the same and records a message that names it
// (problem()). No call throws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kiv {

using RegKey = int64_t;
// The root of the tree: HKEY_LOCAL_MACHINE. It exists whenever the store is usable.
inline constexpr RegKey HKEY_LOCAL_MACHINE = 0;
// Keys deeper than this below the root are refused; it bounds every walk of the tree.
inline constexpr int MaxKeyDepth = 512;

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

// How long a call waits for another process's write lock before it gives up.
struct BusyPatience {
    int timeoutMs = 8000;
    int attempts = 5;
};

class RegistryFile {
public:
    // Touches nothing on disk.
    explicit RegistryFile(const std::string& path);
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    // $KIVEDIT_STORE, else $XDG_DATA_HOME/kivedit/store.sqlite (~/.local/share when unset).
    static std::string defaultPath();
    // The process's store object for defaultPath(); replaced when that path changes.
    static std::shared_ptr<RegistryFile> shared();

    const std::string& path() const { return m_path; }
    // Opens the store for writing, creating it when missing: whether keys can be opened.
    bool usable();
    // Empty, or why a damaged store is not used (names the file).
    const std::string& problem() const { return m_problem; }
    // Empty when the store can be used, else a message that names the file and the
    // cause (missing, a directory, no rights, damaged). With create a missing store
    // and its folder are created; without, nothing is.
    std::string unusableReason(bool create);
    // Whether a call of the current (or last) session gave up on a store that another
    // process kept locked; the session's later writes then fail without waiting.
    bool busy() const { return m_busy; }
    void setPatience(BusyPatience patience) { m_patience = patience; }
    // "wal" or "truncate": the journal mode the store runs in, or would run in once created.
    std::string journalMode();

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
    static bool validKeyName(const std::string& name);
    static bool validValueName(const std::string& name);

    // One connection for the calls made during its life (nested sessions share it).
    // Sessions of all store objects in the process take turns, so that the process
    // never holds two connections to a store at once.
    class Session {
    public:
        explicit Session(RegistryFile& file, bool write = false);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        bool connected() const;

    private:
        RegistryFile& m_file;
    };

    // The writes made during its life land together or not at all: destruction
    // without commit() rolls them back.
    class Transaction {
    public:
        explicit Transaction(RegistryFile& file);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool active() const { return m_active; }
        bool commit();

    private:
        Session m_session;
        RegistryFile& m_file;
        bool m_active = false;
    };

private:
    struct Snapshot {
        std::vector<std::string> subKeys, values;
    };
    void enter(bool write);
    void leave();
    bool connect(bool write);
    bool prepareFile(bool create);
    std::optional<std::string> settleJournalMode(const std::string& wanted);
    bool checkOnce();
    bool ensureTables();
    void disconnect();
    void forgetKeys();
    bool exec(const char* sql);
    sqlite3_stmt* statement(const char* sql);
    bool beginWrite();
    bool endWrite(bool commit);
    template <typename F> bool writeTransaction(F&& body);
    std::optional<RegKey> childKey(RegKey parent, const std::string& name);
    std::optional<int> depthOf(RegKey key);
    void noteFailure(int code);
    // Whether a step gave a row; a step that failed is noted.
    bool foundRow(int stepResult);
    // The names the query (?1 key) lists, or false when it failed.
    bool listNames(const char* sql, RegKey key, std::vector<std::string>& names);
    // The name at index from the key's last listing, else from the query (?1 key, ?2 index).
    std::optional<std::string> enumName(RegKey key, uint32_t index, std::vector<std::string> Snapshot::*names,
                                        const char* sql);

    std::string m_path;
    std::string m_problem;
    BusyPatience m_patience;
    bool m_busy = false;
    sqlite3* m_db = nullptr;
    int m_depth = 0;              // sessions open on this object
    bool m_inTransaction = false;
    bool m_hasTables = false;
    // The file whose integrity was last checked, so that each file is checked once.
    std::optional<std::pair<dev_t, ino_t>> m_checked;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
    // Within one connection a resolved name stays valid (keys are never removed).
    std::unordered_map<std::string, RegKey> m_keyCache;   // parent id \ folded name
    std::unordered_map<std::string, RegKey> m_pathCache;  // parent id / path as asked
    std::unordered_map<RegKey, int> m_depthCache;
    // The names listed by the last queryInfo of each key; enumeration by index
    // reads from it, so that a listing costs one query, not one per name.
    std::unordered_map<RegKey, Snapshot> m_snapshots;
};

}  // namespace kiv
