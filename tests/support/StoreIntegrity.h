#pragma once
// SQLite's own verdict on a store file: "ok" when it is whole.
#include <sqlite3.h>

#include <string>

namespace kiv::test {

inline std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    std::string verdict = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "?";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return verdict;
}

}  // namespace kiv::test
