// The store operations against the same query made directly on SQLite, in one run.
// Prints each operation's time as a ratio of its baseline.
#include "languages/LanguageSeed.h"
#include "languages/LanguageStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

using namespace kiv;

struct Fixture {
    // Declared before path, which is built from it, and destroyed after the destructor body has
    // closed the database, so the folder is removed last.
    QTemporaryDir dir;
    std::string path = dir.filePath("store.sqlite").toStdString();
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* list = nullptr;
    int64_t section = 0;

    Fixture() {
        // Set before the TRegistry is made, so that the seeded store is the very file that
        // sqlite3_open reads below.
        setenv("KIVEDIT_STORE", path.c_str(), 1);
        TRegistry reg;
        SeedLanguages(reg);
        // The id of the section's key, looked up once; the direct queries use it as vals.key. The
        // result is dereferenced unchecked, so the seeding must have created this section.
        section = *reg.file().openKey(HKEY_LOCAL_MACHINE, "Software\\KIV\\KivEditor\\English\\Edit Menu");
        // Opened after the seeding because preparing a statement fails while the table vals does
        // not exist.
        sqlite3_open(path.c_str(), &db);
        sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE key = ?1 AND fold = ?2", -1, &read, nullptr);
        sqlite3_prepare_v2(db, "SELECT name FROM vals WHERE key = ?1 ORDER BY id", -1, &list, nullptr);
    }
    ~Fixture() {
        // Statements go before the connection: sqlite3_close refuses to close one that still has
        // unfinalized statements.
        sqlite3_finalize(read);
        sqlite3_finalize(list);
        sqlite3_close(db);
    }
};

// Seeds the store on the first call and keeps it until the program ends, so all benchmarks read
// the same data.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void DirectRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        sqlite3_bind_int64(f.read, 1, f.section);
        // The fold column is matched with the lower-case form of "Find Hint", the name
        // StoreReadItem asks for. The literal outlives the statement, so SQLITE_STATIC spares a
        // copy.
        sqlite3_bind_text(f.read, 2, "find hint", -1, SQLITE_STATIC);
        sqlite3_step(f.read);
        // Copies the bytes into the QString before the reset below, after which SQLite's pointer
        // is no longer valid.
        QString text = QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(f.read, 0)),
                                         sqlite3_column_bytes(f.read, 0));
        benchmark::DoNotOptimize(text);
        sqlite3_reset(f.read);
    }
}

// The same query on a connection opened for it and closed after it, as the store
// does for every operation (it keeps no connection open between operations).
void DirectOpenRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database,
        // so fixture() has to come first.
        sqlite3_open_v2(f.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE key = ?1 AND fold = ?2", -1, &read, nullptr);
        sqlite3_bind_int64(read, 1, f.section);
        sqlite3_bind_text(read, 2, "find hint", -1, SQLITE_STATIC);
        sqlite3_step(read);
        QString text = QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(read, 0)),
                                         sqlite3_column_bytes(read, 0));
        benchmark::DoNotOptimize(text);
        sqlite3_finalize(read);
        sqlite3_close(db);
    }
}

void StoreReadItem(benchmark::State& state) {
    // Called for its effect alone: the environment variable and the seeded store must be in place
    // before the TRegistry is made.
    fixture();
    TRegistry reg;
    for (auto _ : state) {
        QString text = ReadItem(reg, QStringLiteral("English"), QStringLiteral("Edit Menu"), QStringLiteral("Find Hint"));
        benchmark::DoNotOptimize(text);
    }
}

void DirectList(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QStringList names;
        sqlite3_bind_int64(f.list, 1, f.section);
        // Each step gives one row, in id order; anything but SQLITE_ROW ends the list, and the
        // reset makes the statement ready for the next pass.
        while (sqlite3_step(f.list) == SQLITE_ROW)
            names.append(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(f.list, 0)),
                                           sqlite3_column_bytes(f.list, 0)));
        sqlite3_reset(f.list);
        benchmark::DoNotOptimize(names);
    }
}

void StoreListItems(benchmark::State& state) {
    fixture();
    TRegistry reg;
    QStringList names;
    for (auto _ : state) {
        ListItems(reg, QStringLiteral("English"), QStringLiteral("Edit Menu"), names);
        benchmark::DoNotOptimize(names);
    }
    // Checks the list left by the last pass. It also shows that ListItems replaces the contents of
    // names: adding to them would give 32 after two passes.
    if (names.size() != 16) state.SkipWithError("the section does not hold 16 items");
}

// Each is registered under its function's name, which is the key RatioReporter looks its time up
// by.
BENCHMARK(DirectRead);
BENCHMARK(DirectOpenRead);
BENCHMARK(StoreReadItem);
BENCHMARK(DirectList);
BENCHMARK(StoreListItems);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    // The library calls this after the last run, when all the times are in. They share one unit,
    // so the quotients are plain ratios: 30 against 20 prints 1.50x.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nReadItem / direct query:  %.2fx\n", times["StoreReadItem"] / times["DirectRead"]);
        std::printf("ReadItem / direct query on its own connection: %.2fx\n",
                    times["StoreReadItem"] / times["DirectOpenRead"]);
        std::printf("ListItems / direct query: %.2fx\n", times["StoreListItems"] / times["DirectList"]);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
