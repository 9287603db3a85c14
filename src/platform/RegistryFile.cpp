/*
 * Keeps a tree of named keys with typed values in an SQLite file, in the manner of a registry.
 * Opening checks the file and leaves the object without a database when it cannot be used; lookups
 * then find nothing and writes fail. Reads go through cached statements, writes through
 * writeTransaction(), and names are matched by their folded form. queryInfo() takes a snapshot of
 * a key's names that enumKey() and enumValue() then index, until a write through this object to
 * that key drops it.
 */
#include "platform/RegistryFile.h"

#include <QString>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kiv {
namespace {

// Each BEGIN waits up to 8 seconds for another writer and is tried 5 times, so a write gives up
// after about 40 seconds.
constexpr int BusyTimeoutMs = 8000;
constexpr int BusyRetries = 5;

// Resets a cached statement when the caller is done with it.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : m_s(s) {}
    // Without the reset a statement stopped at a row would keep its read transaction open, and the
    // next user of the cached statement could not bind to it. The statement itself stays with the
    // cache; two Use objects for the same SQL must not live at once.
    ~Use() {
        if (m_s) {
            sqlite3_reset(m_s);
            sqlite3_clear_bindings(m_s);
        }
    }
    explicit operator bool() const { return m_s != nullptr; }
    Use& bind(int i, int64_t v) {
        sqlite3_bind_int64(m_s, i, v);
        return *this;
    }
    Use& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes: callers pass temporaries such as
        // fold(name), which are gone before step() runs.
        sqlite3_bind_text(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& blob(int i, const std::string& v) {
        sqlite3_bind_blob(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return sqlite3_step(m_s); }
    int64_t integer(int c) const { return sqlite3_column_int64(m_s, c); }
    // Read as a blob with its byte count, so zero bytes inside the data survive. An empty blob
    // comes back as a null pointer and becomes an empty string.
    std::string text(int c) const {
        auto* p = static_cast<const char*>(sqlite3_column_blob(m_s, c));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_s, c))) : std::string();
    }

private:
    sqlite3_stmt* m_s;
};

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isDamage(int code) {
    // Extended result codes keep the primary code in the low byte: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// name keeps the spelling for display, fold is what lookups compare. The UNIQUE pairs allow one
// spelling per parent, and the INSERT statements below depend on them for their conflict handling.
const char* const Schema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));";

}  // namespace

RegistryFile::RegistryFile(const std::string& path) : m_path(path) {
    // close() leaves m_problem alone, so the reason for a failure can outlast the closed database.
    if (!open()) close();
}

RegistryFile::~RegistryFile() {
    close();
}

// An empty variable counts as unset. With only HOME=/home/u the result is
// /home/u/.local/share/kivedit/store.sqlite.
std::string RegistryFile::defaultPath() {
    if (const char* p = std::getenv("KIVEDIT_STORE"); p && *p) return p;
    std::string data;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        data = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = std::string(home) + "/.local/share";
    else
        data = ".";
    return data + "/kivedit/store.sqlite";
}

std::shared_ptr<RegistryFile> RegistryFile::shared() {
    static std::shared_ptr<RegistryFile> file;
    const std::string path = defaultPath();
    // A changed environment gives a new store; holders of the old pointer keep the old one open
    // until they let go.
    if (!file || file->path() != path) file = std::make_shared<RegistryFile>(path);
    return file;
}

std::string RegistryFile::fold(const std::string& name) {
    // Folding is done here because SQLite's own NOCASE covers only ASCII letters. Each fold column
    // is written and searched through this function, so a change to it would orphan the rows
    // already stored.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

bool RegistryFile::open() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(m_path);
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // The error is ignored on purpose of the check that follows: a folder that could not be made
    // fails access().
    fs::create_directories(folder, ec);
    // A store the user cannot write is a store without keys; the journal files
    // beside the store need a writable folder too.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    if (fs::exists(file, ec) && ::access(file.c_str(), R_OK | W_OK) != 0) return false;
    // SQLite may hand out a handle even when opening fails; the constructor's close() releases it.
    if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL")) return false;
    if (!writeTransaction([this] { return exec(Schema); })) return false;
    sqlite3_stmt* check = nullptr;
    // Stops at the first problem found. A sound file gives the single row "ok"; no row at all
    // leaves the verdict empty, and the message then takes SQLite's error text.
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) {
        noteFailure(sqlite3_errcode(m_db));
        return false;
    }
    int rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
    sqlite3_finalize(check);
    if (verdict != "ok") {
        m_problem = "The language store '" + m_path + "' is damaged and is not used (" +
                    (verdict.empty() ? sqlite3_errmsg(m_db) : verdict) + ").";
        return false;
    }
    // A valid database made by something else: tables without our columns.
    if (!statement("SELECT id, parent, name, fold FROM keys LIMIT 0") ||
        !statement("SELECT id, key, name, fold, type, data FROM vals LIMIT 0")) {
        m_problem = "The language store '" + m_path + "' is damaged and is not used (unexpected tables).";
        return false;
    }
    return true;
}

void RegistryFile::close() {
    // Statements go before the connection: sqlite3_close_v2() would keep it half alive while any
    // of them remained.
    for (auto& [sql, s] : m_statements) sqlite3_finalize(s);
    m_statements.clear();
    m_keyCache.clear();
    m_pathCache.clear();
    m_snapshots.clear();
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void RegistryFile::noteFailure(int code) {
    // Only damage is recorded, and only the first report, which later errors would otherwise
    // overwrite. A busy or full database passes without a message.
    if (!isDamage(code) || !m_problem.empty()) return;
    m_problem = "The language store '" + m_path + "' is damaged and is not used (" +
                (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)) + ").";
}

bool RegistryFile::exec(const char* sql) {
    if (!m_db) return false;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) noteFailure(rc);
    return rc == SQLITE_OK;
}

// The returned statement belongs to the cache and lives until close(); callers wrap it in Use and
// must not finalize it.
sqlite3_stmt* RegistryFile::statement(const char* sql) {
    if (!m_db) return nullptr;
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
        noteFailure(rc);
        return nullptr;
    }
    m_statements.emplace(sql, s);
    return s;
}

// Runs body between BEGIN and COMMIT, and rolls back when body returns false or the commit fails.
// IMMEDIATE takes the write lock at once, so body does not find it taken halfway through. SQLite
// does not nest BEGIN, so body must not call this again.
template <typename F>
bool RegistryFile::writeTransaction(F&& body) {
    if (!m_db) return false;
    // Starting out as busy lets the first pass of the loop run.
    int rc = SQLITE_BUSY;
    // The busy timeout waits for another writer; the retries cover a writer that
    // holds the lock longer than that.
    for (int attempt = 0; attempt < BusyRetries && (rc & 0xff) == SQLITE_BUSY; ++attempt)
        rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        noteFailure(rc);
        return false;
    }
    if (body()) {
        rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        // A commit that finds the database busy leaves the transaction open, so it can be tried
        // again.
        for (int attempt = 0; attempt < BusyRetries && (rc & 0xff) == SQLITE_BUSY; ++attempt)
            rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        noteFailure(rc);
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

std::optional<RegKey> RegistryFile::childKey(RegKey parent, const std::string& name) {
    std::string cacheKey = std::to_string(parent) + '\\' + fold(name);
    if (auto it = m_keyCache.find(cacheKey); it != m_keyCache.end()) return it->second;
    Use q(statement("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2"));
    if (!q) return std::nullopt;
    q.bind(1, parent).bind(2, fold(name));
    // A miss is not cached, since this or another program may create the key later.
    if (!foundRow(q.step())) return std::nullopt;
    RegKey id = q.integer(0);
    m_keyCache.emplace(std::move(cacheKey), id);
    return id;
}

std::optional<RegKey> RegistryFile::openKey(RegKey parent, const std::string& path) {
    if (!m_db) return std::nullopt;
    // The path is cached as spelled: A\B and a\b take two entries that hold the same id.
    std::string cacheKey = std::to_string(parent) + '/' + path;
    if (auto it = m_pathCache.find(cacheKey); it != m_pathCache.end()) return it->second;
    RegKey key = parent;
    for (const std::string& part : splitPath(path)) {
        auto child = childKey(key, part);
        if (!child) return std::nullopt;
        key = *child;
    }
    m_pathCache.emplace(std::move(cacheKey), key);
    return key;
}

std::optional<RegKey> RegistryFile::createKey(RegKey parent, const std::string& path) {
    // An existing key is returned without taking the write lock.
    if (auto existing = openKey(parent, path)) return existing;
    if (!m_db) return std::nullopt;
    RegKey key = parent;
    bool ok = writeTransaction([&] {
        for (const std::string& part : splitPath(path)) {
            {
                // OR IGNORE accepts a part that is already there. For A\B with A stored as id 5,
                // the first insert does nothing, the SELECT below finds 5, and B is then inserted
                // under 5. An ignored insert reports no id, hence the SELECT.
                Use insert(statement("INSERT OR IGNORE INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)"));
                if (!insert) return false;
                insert.bind(1, key).bind(2, part).bind(3, fold(part));
                int rc = insert.step();
                if (rc != SQLITE_DONE) {
                    noteFailure(rc);
                    return false;
                }
            }
            Use q(statement("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2"));
            if (!q) return false;
            q.bind(1, key).bind(2, fold(part));
            if (q.step() != SQLITE_ROW) return false;
            // The parent's list of subkeys may just have grown. The new ids are not cached here,
            // so a rollback leaves no id behind without its row.
            m_snapshots.erase(key);
            key = q.integer(0);
        }
        return true;
    });
    if (!ok) return std::nullopt;
    return key;
}

bool RegistryFile::foundRow(int stepResult) {
    // SQLITE_DONE is the ordinary "not there"; other codes are errors and may mean damage.
    if (stepResult != SQLITE_ROW && stepResult != SQLITE_DONE) noteFailure(stepResult);
    return stepResult == SQLITE_ROW;
}

bool RegistryFile::listNames(const char* sql, RegKey key, std::vector<std::string>& names) {
    Use q(statement(sql));
    if (!q) return false;
    q.bind(1, key);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) names.push_back(q.text(0));
    if (rc != SQLITE_DONE) noteFailure(rc);
    // Names read before an error stay in the list, so the caller must discard it on false.
    return rc == SQLITE_DONE;
}

std::optional<RegKeyInfo> RegistryFile::queryInfo(RegKey key) {
    if (!m_db) return std::nullopt;
    Snapshot snap;
    if (!listNames("SELECT name FROM keys WHERE parent = ?1 ORDER BY fold", key, snap.subKeys) ||
        !listNames("SELECT name FROM vals WHERE key = ?1 ORDER BY id", key, snap.values))
        return std::nullopt;
    RegKeyInfo info;
    info.subKeys = static_cast<uint32_t>(snap.subKeys.size());
    info.values = static_cast<uint32_t>(snap.values.size());
    // Lengths are in UTF-8 bytes, not characters: a name of one "é" counts as 2.
    for (const auto& n : snap.subKeys) info.maxSubKeyLen = std::max<uint32_t>(info.maxSubKeyLen, n.size());
    for (const auto& n : snap.values) info.maxValueNameLen = std::max<uint32_t>(info.maxValueNameLen, n.size());
    // Keeps the names in step with the counts just returned, even if another program writes while
    // the caller enumerates. The two sort orders must match those in enumKey() and enumValue(),
    // which query directly when there is no snapshot.
    m_snapshots[key] = std::move(snap);
    return info;
}

std::optional<std::string> RegistryFile::enumName(RegKey key, uint32_t index,
                                                  std::vector<std::string> Snapshot::*names, const char* sql) {
    if (!m_db) return std::nullopt;
    if (auto it = m_snapshots.find(key); it != m_snapshots.end()) {
        const std::vector<std::string>& listed = it->second.*names;
        // Indices start at 0: with three names, 2 gives the last and 3 gives nothing, which ends
        // an enumeration.
        if (index < listed.size()) return listed[index];
        return std::nullopt;
    }
    Use q(statement(sql));
    if (!q) return std::nullopt;
    q.bind(1, key).bind(2, static_cast<int64_t>(index));
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return q.text(0);
}

std::optional<std::string> RegistryFile::enumKey(RegKey key, uint32_t index) {
    return enumName(key, index, &Snapshot::subKeys,
                    "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
}

std::optional<std::string> RegistryFile::enumValue(RegKey key, uint32_t index) {
    return enumName(key, index, &Snapshot::values, "SELECT name FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
}

std::optional<std::pair<uint32_t, uint32_t>> RegistryFile::queryValueSize(RegKey key, const std::string& name) {
    // length() of a blob is its size in bytes, so the size is known without copying the data out.
    Use q(statement("SELECT type, length(data) FROM vals WHERE key = ?1 AND fold = ?2"));
    if (!q) return std::nullopt;
    q.bind(1, key).bind(2, fold(name));
    if (!foundRow(q.step())) return std::nullopt;
    return std::pair{static_cast<uint32_t>(q.integer(0)), static_cast<uint32_t>(q.integer(1))};
}

std::optional<RegValue> RegistryFile::queryValue(RegKey key, const std::string& name) {
    Use q(statement("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2"));
    if (!q) return std::nullopt;
    q.bind(1, key).bind(2, fold(name));
    if (!foundRow(q.step())) return std::nullopt;
    return RegValue{static_cast<uint32_t>(q.integer(0)), q.text(1)};
}

bool RegistryFile::setValue(RegKey key, const std::string& name, uint32_t type, const std::string& data) {
    // Dropped even if the write then fails; the next enumeration simply reads the table.
    m_snapshots.erase(key);
    return writeTransaction([&] {
        // Overwriting keeps the row's id and first spelling: setting FONT over Font, id 7, changes
        // type and data only, so the value keeps its place in the order by id.
        Use q(statement("INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"));
        if (!q) return false;
        q.bind(1, key).bind(2, name).bind(3, fold(name)).bind(4, static_cast<int64_t>(type)).blob(5, data);
        int rc = q.step();
        if (rc != SQLITE_DONE) noteFailure(rc);
        return rc == SQLITE_DONE;
    });
}

// Climbs from key through its parents until it meets ancestor or the root. A key is within itself,
// and a missing row or a failed query answers false.
bool RegistryFile::isWithin(RegKey key, RegKey ancestor) {
    // The limit ends the climb if parent ids form a loop; such a chain is then reported as within.
    for (int depth = 0; depth < 10000; ++depth) {
        if (key == ancestor) return true;
        if (key == HKEY_LOCAL_MACHINE) return false;
        Use q(statement("SELECT parent FROM keys WHERE id = ?1"));
        if (!q) return false;
        q.bind(1, key);
        if (q.step() != SQLITE_ROW) return false;
        key = q.integer(0);
    }
    return true;
}

}  // namespace kiv
