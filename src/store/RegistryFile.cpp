/*
 * Keeps a registry-like tree in two SQLite tables: each row of keys names its parent's id, each
 * row of vals its key's id. Calls that touch the tree open a Session; the outermost one waits for
 * the process-wide turn and connects, and its end closes the connection and drops the prepared
 * statements and name caches. Connecting checks the path, opens the file, settles the journal
 * mode, looks for damage and, for a write, makes the tables. A failure leaves m_db null, so
 * lookups find nothing and writes return false. Writes run through writeTransaction(), which joins
 * a running Transaction or makes its own.
 */
#include "store/RegistryFile.h"

#include "store/StoreFileSystem.h"
#include "store/StoreLocks.h"
#include "base/Utf8.h"

#include <QString>

#include <sqlite3.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace kiv {
namespace {

// Resets a cached statement when the caller is done with it.
class Use {
public:
    // The statement may be null, when statement() failed; callers test the object before they bind
    // or step.
    explicit Use(sqlite3_stmt* s) : m_s(s) {}
    ~Use() {
        // SQLite refuses to bind a statement that was stepped and not reset, and an unfinished
        // SELECT keeps its read transaction open. As the statement is cached and used again, both
        // are settled here on every way out.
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
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers bind temporaries such as
        // fold(name), which are gone before step() runs.
        sqlite3_bind_text(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& blob(int i, const std::string& v) {
        // data() is not null even for an empty string, so empty data are bound as a zero-length
        // blob and not as NULL, which the NOT NULL column would refuse.
        sqlite3_bind_blob(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return sqlite3_step(m_s); }
    int64_t integer(int c) const { return sqlite3_column_int64(m_s, c); }
    std::string text(int c) const {
        // Reading as a blob with its byte count keeps zero bytes inside the data. SQLite returns a
        // null pointer for a zero-length blob, which becomes an empty string here.
        auto* p = static_cast<const char*>(sqlite3_column_blob(m_s, c));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_s, c))) : std::string();
    }

private:
    sqlite3_stmt* m_s;
};

// Cuts at each backslash and drops empty parts. With "A", two backslashes and "B" (4 characters),
// start goes 0, 2, 3, 5: the part at 0 is "A", the one at 2 is empty and skipped, the one at 3 is
// "B". An empty path gives no parts.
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
    // Extended result codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The UNIQUE pairs on fold are what make names case-insensitive, and the inserts in createKey()
// and setValue() rely on their conflicts. SQLite numbers the rows of an empty table from 1, so id
// 0 stays free for the root, which has no row of its own.
const char* const Schema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));";

// Connections of all store objects in the process take turns (see Session).
std::recursive_mutex& storeTurn() {
    // Recursive, so that a thread with a session on one store object can open a session on another
    // without blocking itself.
    static std::recursive_mutex turn;
    return turn;
}

}  // namespace

RegistryFile::RegistryFile(const std::string& path) : m_path(path) {}

RegistryFile::~RegistryFile() {
    disconnect();
}

std::string RegistryFile::defaultPath() {
    // A variable that is set but empty counts as unset, here and for the two below. With
    // HOME=/home/u alone the result is /home/u/.local/share/kivedit/store.sqlite; with none of
    // them it is relative to the working directory.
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
    // Holders of the former object keep it alive through their own pointer; only later callers get
    // the new one.
    if (!file || file->path() != path) file = std::make_shared<RegistryFile>(path);
    return file;
}

std::string RegistryFile::fold(const std::string& name) {
    // The result is stored in the fold columns and compared there byte by byte. A change to the
    // folding would leave existing rows under their old form, where lookups no longer find them.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

bool RegistryFile::validValueName(const std::string& name) {
    return name.find('\0') == std::string::npos && IsUtf8(name);
}

bool RegistryFile::validKeyName(const std::string& name) {
    // The length 4 is needed because the set ends in a zero byte: built from the literal alone,
    // the string would stop before it and zero bytes would pass. The backslash is barred because
    // it separates path parts.
    return !name.empty() && name.find_first_of(std::string("\\\r\n\0", 4)) == std::string::npos && IsUtf8(name);
}

RegistryFile::Session::Session(RegistryFile& file, bool write) : m_file(file) {
    m_file.enter(write);
}

RegistryFile::Session::~Session() {
    m_file.leave();
}

// A session also exists when connecting failed, since enter() reports nothing; this is how a
// caller finds out.
bool RegistryFile::Session::connected() const {
    return m_file.m_db != nullptr;
}

// m_session is declared first in the class, so the connection is there before BEGIN and still open
// when the destructor rolls back. A Transaction inside another stays inactive: its commit()
// returns false and the outer one decides about the writes.
RegistryFile::Transaction::Transaction(RegistryFile& file) : m_session(file, true), m_file(file) {
    if (m_file.m_inTransaction || !m_file.beginWrite()) return;
    m_file.m_inTransaction = true;
    m_active = true;
}

RegistryFile::Transaction::~Transaction() {
    if (!m_active) return;
    m_file.m_inTransaction = false;
    m_file.endWrite(false);
}

bool RegistryFile::Transaction::commit() {
    if (!m_active) return false;
    // Cleared before the result is known, because endWrite() itself rolls back when COMMIT fails;
    // the destructor must not do so again.
    m_active = false;
    m_file.m_inTransaction = false;
    return m_file.endWrite(true);
}

void RegistryFile::enter(bool write) {
    // Only the outermost session takes the turn and clears m_busy, so nested calls share both the
    // connection and the knowledge that the store was found locked.
    if (m_depth++ == 0) {
        storeTurn().lock();
        m_busy = false;
    }
    // This also runs for nested sessions. A write inside a reading session that found no file
    // connects here and creates it, and the outer session goes on with that connection.
    if (!m_db)
        connect(write);
    else if (write)
        ensureTables();
}

bool RegistryFile::ensureTables() {
    // IF NOT EXISTS in the schema lets two processes get here at the same time: the second waits
    // for the write lock and then finds the tables made.
    if (!m_hasTables) m_hasTables = writeTransaction([this] { return exec(Schema); });
    return m_hasTables;
}

void RegistryFile::leave() {
    if (--m_depth > 0) return;
    // The connection is closed before the turn is given up; the other way round, another store
    // object could connect while this one is still open.
    disconnect();
    storeTurn().unlock();
}

bool RegistryFile::usable() {
    Session session(*this, true);
    return session.connected();
}

// Names the plain causes from the path first, then lets a real session decide, and looks for
// further causes only when that session got no connection.
std::string RegistryFile::unusableReason(bool create) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(m_path, ec);
    const std::string name = "The language store '" + m_path + "'";
    if (fs::exists(status)) {
        if (fs::is_directory(status)) return name + " is a directory";
        if (!fs::is_regular_file(status)) return name + " is not a file";
        if (::access(m_path.c_str(), R_OK) != 0) return name + " cannot be read (" + std::strerror(errno) + ")";
    } else if (!create) {
        if (ec && ec != std::errc::no_such_file_or_directory)
            return name + " cannot be reached (" + ec.message() + ")";
        return name + " does not exist";
    }
    {
        Session session(*this, create);
        if (session.connected()) return {};
    }
    // m_problem and m_busy outlive the session above, as m_busy is cleared only when the next one
    // starts. The recorded problem comes first because it is the most exact.
    if (!m_problem.empty()) return m_problem;
    fs::path folder = fs::path(m_path).parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) {
        // prepareFile() has already tried this and dropped the error; the second try fetches the
        // system's text for the message.
        fs::create_directories(folder, ec);
        return "The folder of the language store '" + m_path + "' cannot be created (" + ec.message() + ")";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0 || ::access(m_path.c_str(), W_OK) != 0)
        return name + " cannot be written (" + std::strerror(errno) + ")";
    if (m_busy) return name + " is busy: another program keeps it locked";
    return name + " cannot be opened";
}

std::string RegistryFile::journalMode() {
    {
        Session session(*this);
        if (m_db) {
            Use q(statement("PRAGMA journal_mode"));
            if (q && q.step() == SQLITE_ROW) return q.text(0);
        }
    }
    // Without a connection the answer is the mode connect() would ask for on this file system.
    return JournalModeFor(FileSystemOf(m_path));
}

namespace {

// Whether a file made in folder can be opened again for reading and writing at once, as
// every later use of a store needs (GVfs's bridge opens a file for one or the other).
bool opensForReadingAndWriting(const std::string& folder) {
    // The process id keeps probes of several processes apart, and O_EXCL refuses a file that is
    // already there. The removal at the end is tried again for up to 40 times 100 ms, about 4
    // seconds, while the file is reported busy.
    const std::string probe = folder + "/.kivedit-store-probe-" + std::to_string(::getpid());
    const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0) return true;  // nothing learnt: the store's own open tells
    ::close(made);
    const int again = ::open(probe.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // Only "not supported" proves the point. Another error, such as too many open files, says
    // nothing about the file system and counts as able.
    const bool both = again >= 0 || (errno != EOPNOTSUPP && errno != ENOTSUP);
    if (again >= 0) ::close(again);
    // A FUSE share hears of the close a moment later and may refuse the removal meanwhile.
    for (int tries = 0; ::unlink(probe.c_str()) != 0 && errno == EBUSY && tries < 40; ++tries) ::usleep(100 * 1000);
    return both;
}

}  // namespace

// Creates the folder when asked; the rights the program's rules ask for.
bool RegistryFile::prepareFile(bool create) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(m_path);
    const bool exists = fs::exists(file, ec);
    // A link to nothing is not a store to make: the file would appear wherever it points.
    if (!exists && fs::is_symlink(fs::symlink_status(file, ec))) return false;
    if (!exists && !create) return false;
    if (exists && !fs::is_regular_file(file, ec)) return false;
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // The error is not looked at here: if the folder could not be made, the access() test below
    // fails and the store is refused.
    if (!exists) fs::create_directories(folder, ec);
    // A store the user cannot write is a store without keys; the journal files
    // beside the store need a writable folder too.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    if (exists && ::access(file.c_str(), R_OK | W_OK) != 0) return false;
    // Probed only when the store is about to be made, as the test itself writes into the folder.
    // An existing store is judged in connect() by how SQLite could open it.
    if (!exists && !opensForReadingAndWriting(folder.string())) {
        m_problem = "The language store '" + m_path + "' cannot be made on this file system (" +
                    FileSystemOf(folder.string()).name +
                    ": a file there cannot be open for reading and writing at once). The built-in texts are used.";
        return false;
    }
    return true;
}

bool RegistryFile::connect(bool write) {
    UseDescriptorLocks();
    if (!prepareFile(write)) return false;
    // Opened for writing even by a reading session, because a nested write uses the same
    // connection. Without SQLITE_OPEN_CREATE a read cannot make the file.
    const int flags = SQLITE_OPEN_READWRITE | (write ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2() usually hands out a handle even when it fails, and that handle has to
        // be closed too.
        disconnect();
        return false;
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        // The file may be written, yet SQLite got it for reading only: the file system opens
        // a file for reading or for writing, never both (GVfs's bridge), and cannot hold a store.
        m_problem = "The language store '" + m_path + "' cannot be used on this file system (" +
                    FileSystemOf(m_path).name +
                    ": a file there cannot be open for reading and writing at once). The built-in texts are used.";
        disconnect();
        return false;
    }
    sqlite3_busy_timeout(m_db, m_patience.timeoutMs);
    // From here on SQLite reports extended codes, which is why the comparisons in this class mask
    // them with 0xff.
    sqlite3_extended_result_codes(m_db, 1);
    // Each operation closes its connection: a checkpoint at every close would write
    // the store and delete the journal each time. Writes checkpoint once the journal
    // has grown (SQLite's automatic checkpoint).
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The synchronous setting follows the mode the store really runs in, not the wanted one: when
    // "truncate" is wanted but another program keeps the store in "wal", this yields "wal" and
    // NORMAL is used.
    std::optional<std::string> journal = settleJournalMode(JournalModeFor(FileSystemOf(m_path)));
    // NORMAL is safe with WAL; a rollback journal needs FULL to survive a power cut.
    bool ok = journal && exec(*journal == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL") &&
              checkOnce();
    // The tables are made only after the checks, so nothing is added to a damaged file or to a
    // database with other tables under these names.
    if (ok && write) ok = ensureTables();
    if (!ok) disconnect();
    return ok;
}

// The mode the store runs in: the wanted one when the store is in it or can be put in
// it now. Changing the mode needs the store to itself; while another program uses it
// the store keeps its mode (SQLite follows the mode written in the file), rather than
// waiting for the busy timeout.
std::optional<std::string> RegistryFile::settleJournalMode(const std::string& wanted) {
    std::string current;
    {
        Use q(statement("PRAGMA journal_mode"));
        if (!q || !foundRow(q.step())) return std::nullopt;
        current = q.text(0);
    }
    if (current == wanted) return current;
    sqlite3_busy_timeout(m_db, 0);
    const std::string change = "PRAGMA journal_mode=" + wanted;
    const int rc = sqlite3_exec(m_db, change.c_str(), nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, m_patience.timeoutMs);
    if (rc == SQLITE_OK) return wanted;
    // Other errors, a lock held elsewhere among them, are not noted: m_busy stays false, and the
    // store goes on in its present mode.
    if (isDamage(rc)) {
        noteFailure(rc);
        return std::nullopt;
    }
    return current;
}

// Damage is looked for once per file: a quick check and our tables' columns.
bool RegistryFile::checkOnce() {
    struct stat st{};
    if (::stat(m_path.c_str(), &st) != 0) return false;
    // Device and inode stand for the file itself, so another file put at the same path is normally
    // checked anew.
    const std::pair<dev_t, ino_t> identity{st.st_dev, st.st_ino};
    // Asked on every connection, before the early return below, because m_hasTables has to follow
    // what the file holds now.
    Use tables(statement("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')"));
    if (!tables || !foundRow(tables.step())) return false;
    m_hasTables = tables.integer(0) == 2;
    // A count of 0 is a new store and skips the column test. A count of 1 is neither fresh nor
    // complete: the query on the absent table cannot be prepared, and the file is refused as
    // having unexpected tables.
    const bool fresh = tables.integer(0) == 0;
    if (m_checked == identity) return true;
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) {
        noteFailure(sqlite3_errcode(m_db));
        return false;
    }
    int rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
    sqlite3_finalize(check);
    // A locked store is not a damaged one. m_checked stays unset, so the next connection checks
    // again.
    if ((rc & 0xff) == SQLITE_BUSY) {
        noteFailure(rc);
        return false;
    }
    if (verdict != "ok") {
        m_problem = "The language store '" + m_path + "' is damaged and is not used (" +
                    (verdict.empty() ? sqlite3_errmsg(m_db) : verdict) + ").";
        return false;
    }
    // A valid database made by something else: tables without our columns.
    if (!fresh && (!statement("SELECT id, parent, name, fold FROM keys LIMIT 0") ||
                   !statement("SELECT id, key, name, fold, type, data FROM vals LIMIT 0"))) {
        m_problem = "The language store '" + m_path + "' is damaged and is not used (unexpected tables).";
        return false;
    }
    // Recorded only after every test has passed; a file that failed is examined again at the next
    // connection.
    m_checked = identity;
    return true;
}

// Statements are finalized first because sqlite3_close() refuses to close a connection that still
// has some. The caches go as well: once the connection is closed, another process may change the
// store. Calling this without a connection does no harm, which the destructor relies on.
void RegistryFile::disconnect() {
    for (auto& [sql, s] : m_statements) sqlite3_finalize(s);
    m_statements.clear();
    forgetKeys();
    m_inTransaction = false;
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

void RegistryFile::forgetKeys() {
    m_keyCache.clear();
    m_pathCache.clear();
    m_depthCache.clear();
    m_snapshots.clear();
}

void RegistryFile::noteFailure(int code) {
    if ((code & 0xff) == SQLITE_BUSY) m_busy = true;
    // Keeps a message that is already there. Codes that mean neither a lock nor damage leave no
    // trace here; the caller's own failure result is all that tells of them.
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

// The map owns the statement, so callers only reset it, through Use. Two live Use objects on the
// same text would share one cursor and disturb each other.
sqlite3_stmt* RegistryFile::statement(const char* sql) {
    if (!m_db) return nullptr;
    // The map compares the address, not the text. Callers must pass string literals or other text
    // that stays in place; a buffer filled anew at the same address would get the wrong statement.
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

bool RegistryFile::beginWrite() {
    // A session waits for a busy store once: its later writes give up at once.
    if (!m_db || m_busy) return false;
    // Starts as busy so that the loop is entered. With the default patience a locked store is
    // given up after 5 attempts of up to 8000 ms, about 40 seconds. BEGIN IMMEDIATE takes the
    // write lock at the start, so the writes that follow do not have to wait for it midway.
    int rc = SQLITE_BUSY;
    // The busy timeout waits for another writer; the attempts cover a writer that
    // holds the lock longer than that.
    for (int attempt = 0; attempt < m_patience.attempts && (rc & 0xff) == SQLITE_BUSY; ++attempt)
        rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) noteFailure(rc);
    return rc == SQLITE_OK;
}

// Returns true only when COMMIT succeeded; a failed commit and a requested rollback both end in
// ROLLBACK and false. The first COMMIT counts as attempt 1, so the limit matches that of
// beginWrite().
bool RegistryFile::endWrite(bool commit) {
    if (commit) {
        int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        for (int attempt = 1; attempt < m_patience.attempts && (rc & 0xff) == SQLITE_BUSY; ++attempt)
            rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        noteFailure(rc);
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Keys made by the rolled-back writes are gone.
    forgetKeys();
    return false;
}

template <typename F>
bool RegistryFile::writeTransaction(F&& body) {
    if (!m_db) return false;
    // Inside a Transaction the body only reports its result; whether its writes stay is decided by
    // the outer commit(). Otherwise a body that returns false is rolled back at once.
    if (m_inTransaction) return body();
    if (!beginWrite()) return false;
    return endWrite(body());
}

std::optional<RegKey> RegistryFile::childKey(RegKey parent, const std::string& name) {
    // A name out of splitPath() holds no backslash, so the separator is unambiguous: "Menu" below
    // key 5 becomes 5\menu. Only hits are stored, as an absent key may still be created within
    // this connection.
    std::string cacheKey = std::to_string(parent) + '\\' + fold(name);
    if (auto it = m_keyCache.find(cacheKey); it != m_keyCache.end()) return it->second;
    Use q(statement("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2"));
    if (!q) return std::nullopt;
    q.bind(1, parent).bind(2, fold(name));
    if (!foundRow(q.step())) return std::nullopt;
    RegKey id = q.integer(0);
    m_keyCache.emplace(std::move(cacheKey), id);
    return id;
}

std::optional<RegKey> RegistryFile::openKey(RegKey parent, const std::string& path) {
    Session session(*this);
    if (!m_db) return std::nullopt;
    std::string cacheKey = std::to_string(parent) + '/' + path;
    if (auto it = m_pathCache.find(cacheKey); it != m_pathCache.end()) return it->second;
    RegKey key = parent;
    // Without tables no key but the root exists, and the query could not be prepared. A path
    // without parts still gets through and yields parent itself.
    if (!m_hasTables && !splitPath(path).empty()) return std::nullopt;
    for (const std::string& part : splitPath(path)) {
        auto child = childKey(key, part);
        if (!child) return std::nullopt;
        key = *child;
    }
    m_pathCache.emplace(std::move(cacheKey), key);
    return key;
}

// Levels below the root, walking up the parents.
std::optional<int> RegistryFile::depthOf(RegKey key) {
    std::vector<RegKey> walked;
    int depth = 0;
    while (key != HKEY_LOCAL_MACHINE) {
        if (auto it = m_depthCache.find(key); it != m_depthCache.end()) {
            depth = it->second;
            break;
        }
        if (walked.size() > static_cast<size_t>(MaxKeyDepth) * 64) return std::nullopt;  // a cycle in a damaged file
        walked.push_back(key);
        Use q(statement("SELECT parent FROM keys WHERE id = ?1"));
        if (!q) return std::nullopt;
        q.bind(1, key);
        if (!foundRow(q.step())) return std::nullopt;
        key = q.integer(0);
    }
    // Goes back from the topmost walked key and counts up. For 9 below 7 below 3 below the root,
    // walked is 9, 7, 3 and the depths become 3:1, 7:2, 9:3. Had 3 been cached with 1, the walk
    // would have stopped there and counted on from 1.
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) m_depthCache[*it] = ++depth;
    return depth;
}

std::optional<RegKey> RegistryFile::createKey(RegKey parent, const std::string& path) {
    Session session(*this, true);
    if (auto existing = openKey(parent, path)) return existing;
    if (!m_db) return std::nullopt;
    const std::vector<std::string> parts = splitPath(path);
    // All names and the depth are checked before the first insert, so a refused path leaves no
    // parents behind. Below a key at depth 510, two more parts are accepted (512) and three are
    // refused (513).
    for (const std::string& part : parts)
        if (!validKeyName(part)) return std::nullopt;
    std::optional<int> depth = depthOf(parent);
    if (!depth || *depth + parts.size() > static_cast<size_t>(MaxKeyDepth)) return std::nullopt;
    RegKey key = parent;
    bool ok = writeTransaction([&] {
        for (const std::string& part : parts) {
            {
                // When the part already exists, in whatever case, the insert is ignored and the
                // stored spelling stays. The SELECT after it finds the id either way, also when
                // another process made the key in the meantime.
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
            // Done while key is still the parent, whose listing may just have grown by one name.
            m_snapshots.erase(key);
            key = q.integer(0);
        }
        return true;
    });
    if (!ok) return std::nullopt;
    return key;
}

bool RegistryFile::foundRow(int stepResult) {
    if (stepResult != SQLITE_ROW && stepResult != SQLITE_DONE) noteFailure(stepResult);
    return stepResult == SQLITE_ROW;
}

bool RegistryFile::listNames(const char* sql, RegKey key, std::vector<std::string>& names) {
    Use q(statement(sql));
    if (!q) return false;
    q.bind(1, key);
    // On a failed step names may hold part of the list; queryInfo() then throws the whole snapshot
    // away.
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) names.push_back(q.text(0));
    if (rc != SQLITE_DONE) noteFailure(rc);
    return rc == SQLITE_DONE;
}

std::optional<RegKeyInfo> RegistryFile::queryInfo(RegKey key) {
    Session session(*this);
    if (!m_db) return std::nullopt;
    Snapshot snap;
    if (m_hasTables && (!listNames("SELECT name FROM keys WHERE parent = ?1 ORDER BY fold", key, snap.subKeys) ||
                        !listNames("SELECT name FROM vals WHERE key = ?1 ORDER BY id", key, snap.values)))
        return std::nullopt;
    // Before the tables exist only the root can be queried, and it reports zeros.
    if (!m_hasTables && key != HKEY_LOCAL_MACHINE) return std::nullopt;
    RegKeyInfo info;
    info.subKeys = static_cast<uint32_t>(snap.subKeys.size());
    info.values = static_cast<uint32_t>(snap.values.size());
    for (const auto& n : snap.subKeys) info.maxSubKeyLen = std::max<uint32_t>(info.maxSubKeyLen, n.size());
    for (const auto& n : snap.values) info.maxValueNameLen = std::max<uint32_t>(info.maxValueNameLen, n.size());
    // The listing lives as long as the connection. Enumeration profits from it only when a Session
    // encloses this call and the enumeration; otherwise it is dropped on return.
    m_snapshots[key] = std::move(snap);
    return info;
}

std::optional<std::string> RegistryFile::enumName(RegKey key, uint32_t index,
                                                  std::vector<std::string> Snapshot::*names, const char* sql) {
    Session session(*this);
    if (!m_db) return std::nullopt;
    if (auto it = m_snapshots.find(key); it != m_snapshots.end()) {
        // names selects the subkey or the value list of the snapshot. An index past its end gives
        // no name, which is how a caller counting upwards finds the end.
        const std::vector<std::string>& listed = it->second.*names;
        if (index < listed.size()) return listed[index];
        return std::nullopt;
    }
    Use q(statement(sql));
    if (!q) return std::nullopt;
    q.bind(1, key).bind(2, static_cast<int64_t>(index));
    if (!foundRow(q.step())) return std::nullopt;
    return q.text(0);
}

std::optional<std::string> RegistryFile::enumKey(RegKey key, uint32_t index) {
    // Has to sort like the listing in queryInfo(), by fold here and by id for values; otherwise an
    // index would mean another name once the snapshot is gone.
    return enumName(key, index, &Snapshot::subKeys,
                    "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
}

std::optional<std::string> RegistryFile::enumValue(RegKey key, uint32_t index) {
    return enumName(key, index, &Snapshot::values, "SELECT name FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
}

std::optional<std::pair<uint32_t, uint32_t>> RegistryFile::queryValueSize(RegKey key, const std::string& name) {
    Session session(*this);
    // No test of m_db is needed, as statement() returns null without a connection or without the
    // table. setValue() binds data as a blob, so length() counts bytes and not characters.
    Use q(statement("SELECT type, length(data) FROM vals WHERE key = ?1 AND fold = ?2"));
    if (!q) return std::nullopt;
    q.bind(1, key).bind(2, fold(name));
    if (!foundRow(q.step())) return std::nullopt;
    return std::pair{static_cast<uint32_t>(q.integer(0)), static_cast<uint32_t>(q.integer(1))};
}

// An absent value, an unusable store and a failed read all give the same empty result; busy() and
// problem() help to tell them apart.
std::optional<RegValue> RegistryFile::queryValue(RegKey key, const std::string& name) {
    Session session(*this);
    Use q(statement("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2"));
    if (!q) return std::nullopt;
    q.bind(1, key).bind(2, fold(name));
    if (!foundRow(q.step())) return std::nullopt;
    return RegValue{static_cast<uint32_t>(q.integer(0)), q.text(1)};
}

bool RegistryFile::setValue(RegKey key, const std::string& name, uint32_t type, const std::string& data) {
    // Tested before the session opens, so a refused name does not create the store file.
    if (!validValueName(name)) return false;
    Session session(*this, true);
    m_snapshots.erase(key);
    return writeTransaction([&] {
        // On a conflict only type and data change. Setting "MENU" after "Menu" keeps the row, its
        // id and therefore its place in the enumeration, and the first spelling of the name.
        Use q(statement("INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"));
        if (!q) return false;
        q.bind(1, key).bind(2, name).bind(3, fold(name)).bind(4, static_cast<int64_t>(type)).blob(5, data);
        int rc = q.step();
        if (rc != SQLITE_DONE) noteFailure(rc);
        return rc == SQLITE_DONE;
    });
}

bool RegistryFile::isWithin(RegKey key, RegKey ancestor) {
    Session session(*this);
    // Keys made by createKey() lie at most 512 levels deep, so only a parent cycle in the file can
    // use up 10000 steps; the answer is then true. A chain that breaks off at a missing row gives
    // false.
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
