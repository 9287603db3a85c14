// kivedit-store as an administrator uses it: each row sets up a store, runs one
// command and checks its output, its message and its exit status, then what the
// store holds afterwards.
#include "languages/LanguageStore.h"

#include "StoreTool.h"
#include "TempStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace kiv {
namespace {

// The surroundings of one row: a scratch folder with its store, and helpers that the setups use to
// fill them. The test makes a new Scene for each row, so no row sees what another one wrote.
struct Scene {
    test::TempStore temp;
    std::string dir(const std::string& name = "") const { return temp.dir().path(name); }
    std::string file(const std::string& name, const std::string& text) const { return temp.dir().write(name, text); }
    // Fills the store through the tool's own import command. The ASSERT needs a void function and
    // leaves only this one, so after a failed import the rest of the setup and the row still run,
    // with the failure already recorded.
    void import(const std::string& text) const {
        test::ToolRun r = test::runTool(temp.dir(), temp.path(), {"import", file("setup.reg", text)});
        ASSERT_EQ(r.rc, 0) << r.err;
    }
};

// One language, one section and one item. The answers "English", "Dialogs" and "Caption" that rows
// expect after a refused command come from here and show that the store is unchanged.
const std::string English = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\English\\Dialogs]\n"
                            "\"Caption\"=\"Tab Stops\"\n";

// Has the signature of a setup, so a row can name it directly or chain it through with().
void english(Scene& s) {
    s.import(English);
}

// A chain of keys below the language Deep, written straight into the file as an
// older program could have left it.
void deepChain(Scene& s) {
    // The import creates the tables and the key Deep, whose id the first link of the chain looks
    // up by name.
    s.import(English + "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Deep]\n");
    sqlite3* db = nullptr;
    sqlite3_open(s.temp.path().c_str(), &db);
    // Row n gets the id 1000000 + n and the parent 999999 + n, which is the id of row n - 1: row 2
    // is 1000002 below 1000001. Row 1 hangs below Deep instead. The result is 30000 nested keys
    // named k, far beyond the 512 levels that an import accepts, so the rows using it test how
    // export and copy meet such depth.
    sqlite3_exec(db,
                 "BEGIN;"
                 "WITH RECURSIVE chain(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < 30000)"
                 " INSERT INTO keys(id, parent, name, fold) SELECT 1000000 + n,"
                 " CASE n WHEN 1 THEN (SELECT id FROM keys WHERE name = 'Deep') ELSE 999999 + n END, 'k', 'k'"
                 " FROM chain;"
                 "COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// One row of the table. Rows fill the fields by position, so a new field belongs at the end with a
// default; a row that needs only a late field, such as options, must write {} for the ones it
// skips.
struct ToolCase {
    const char* name;
    // May be nullptr: the row then starts with no store at all.
    std::function<void(Scene&)> setup;
    std::vector<std::string> args;  // "{dir}" stands for the scratch folder
    int rc;
    std::string out;  // exactly, unless it starts with "~": then it is a part of the output
    std::string err;  // a part of the message; empty: no message at all
    std::vector<std::string> then = {};  // a reading command run afterwards...
    // Compared like out, with the same "~" rule. Left empty beside a command, it demands that the
    // command print nothing, as languages does when a refused import created no store.
    std::string thenOut = {};            // ...and its output
    // Applies to the command under test only; the reading command afterwards runs with the
    // defaults.
    test::ToolOptions options = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// in place of the raw bytes of the struct.
void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

// Replaces the first "{dir}" only, and 5 is the length of that mark: "{dir}/in.reg" becomes the
// scratch folder followed by "/in.reg". An argument without the mark passes unchanged.
std::string expand(const std::string& arg, const Scene& s) {
    const size_t at = arg.find("{dir}");
    return at == std::string::npos ? arg : arg.substr(0, at) + s.dir() + arg.substr(at + 5);
}

class Tool : public ::testing::TestWithParam<ToolCase> {};

// Runs the row in a fixed order: setup, command, checks of status, output and message, then the
// optional reading command. The checks are EXPECTs, so a wrong status does not hide what the
// command printed or what it did to the store.
TEST_P(Tool, AnswersWithOutputMessageAndStatus) {
    const ToolCase& c = GetParam();
    // Root reads files whatever their mode, so a row about missing permission means something only
    // with privileges dropped. As root without setpriv that cannot be done, and the row is
    // skipped.
    if (c.options.unprivileged && geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is missing";
    Scene s;
    if (c.setup) c.setup(s);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a, s));
    // A row whose first argument starts with "--" names its own store, as in --store {dir}/x, or
    // needs none, as with --help. The scene's path is then left out.
    const bool noStore = !args.empty() && args[0].rfind("--", 0) == 0;
    test::ToolRun r = test::runTool(s.temp.dir(), noStore ? "" : s.temp.path(), args, c.options);
    EXPECT_EQ(r.rc, c.rc) << r.err;
    // rfind with position 0 is a test for a prefix. The text shown on failure is cut to 2000
    // characters because an export of deep keys can be very long.
    if (c.out.rfind("~", 0) == 0)
        EXPECT_NE(r.out.find(c.out.substr(1)), std::string::npos) << r.out.substr(0, 2000);
    else
        EXPECT_EQ(r.out, c.out);
    // An empty err is a check too: a command that succeeds but prints a warning fails the row.
    if (c.err.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (!c.then.empty()) {
        std::vector<std::string> then;
        for (const std::string& a : c.then) then.push_back(expand(a, s));
        // Decided again for this command, since it may name a store of its own even where the
        // first one did not.
        const bool own = then[0].rfind("--", 0) == 0;
        test::ToolRun after = test::runTool(s.temp.dir(), own ? "" : s.temp.path(), then);
        if (c.thenOut.rfind("~", 0) == 0)
            EXPECT_NE(after.out.find(c.thenOut.substr(1)), std::string::npos) << after.out;
        else
            EXPECT_EQ(after.out, c.thenOut) << after.err;
    }
}

const std::string Head = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\English\\Dialogs]\n";

// A key line whose path is n levels deep below the root key, for n of at least 4. Software, KIV,
// KivEditor and Deep are the first four, so levels(512) appends 508 times "\k" and levels(513) is
// the first to pass the limit. The text up to and including Deep is 47 characters long, which is
// why a row takes substr(47) to get the part that a copy shares with its source.
std::string levels(int n) {
    std::string path = "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Deep";
    for (int i = 4; i < n; ++i) path += "\\k";
    return path + "]\n";
}

// Only writes in.reg; the import itself is the command under test. The text is captured by value
// because the setup runs long after the argument is gone.
auto importing(std::string text) {
    return [text](Scene& s) { s.file("in.reg", text); };
}

// Joins two setups into one, run in the order given. Both are captured by value, so the result can
// be stored in the table.
auto with(std::function<void(Scene&)> first, std::function<void(Scene&)> second) {
    return [=](Scene& s) {
        first(s);
        second(s);
    };
}

// The name of a row becomes part of the test's name, so it must be unique and made of letters and
// digits. A row for a refused command usually adds a reading command that shows the store as it
// was before.
INSTANTIATE_TEST_SUITE_P(
    Table, Tool,
    ::testing::Values(
        // Deep keys: refused on import with the line, walked without recursion.
        ToolCase{"AnImportDeeperThanTheLimitIsRefused", importing("REGEDIT4\n\n" + levels(513)),
                 {"import", "{dir}/in.reg"}, 1, "", "Line 3: the key lies deeper than 512 levels",
                 {"languages"}, ""},
        ToolCase{"AnImportAtTheLimitExportsAgain", with(english, importing("REGEDIT4\n" + levels(512))),
                 {"import", "{dir}/in.reg"}, 0, "", "", {"sections", "Deep"}, "k\n"},
        ToolCase{"ACopyReachesTheLimit", with(english, [](Scene& s) { s.import("REGEDIT4\n" + levels(512)); }),
                 {"copy", "Deep", "Copy"}, 0, "", "", {"export", "Copy"}, "~KivEditor\\Copy" + levels(512).substr(47)},
        ToolCase{"AnOlderStoreTooDeepToExportIsReported", [](Scene& s) { deepChain(s); }, {"export"}, 1,
                 "~REGEDIT4", "lie deeper than 512 levels"},
        ToolCase{"AnOlderStoreTooDeepToCopyStopsWithAMessage", [](Scene& s) { deepChain(s); },
                 {"copy", "Deep", "Copy"}, 1, "", "Failed to create key \\Software\\KIV\\KivEditor\\Copy\\k\\k"},
        // Value types in hexadecimal both ways.
        ToolCase{"HexTypesAreWrittenInHex",
                 [](Scene& s) { s.import(Head + "\"b\"=hex(b):01,02\n\"f\"=hex(ffffffff):\n\"d\"=hex(4):01\n"); },
                 {"export", "English"}, 0,
                 "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\English\\Dialogs]\n"
                 "\"b\"=hex(b):01,02\n\"f\"=hex(ffffffff):\n\"d\"=hex(4):01\n\n",
                 ""},
        // Output that cannot be written.
        ToolCase{"AnExportIntoAFullDiskFails", english, {"export"}, 1, "", "No space left on device", {}, {},
                 {false, "/dev/full"}},
        ToolCase{"AListingIntoAFullDiskFails", english, {"languages"}, 1, "", "No space left on device", {}, {},
                 {false, "/dev/full"}},
        // Imports are all or nothing.
        ToolCase{"ABadLineAfterGoodOnesChangesNothing",
                 with(english, importing(Head + "\"Caption\"=\"changed\"\n\"New\"=\"x\"\n"
                                                "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Other]\n\"n\"=dword:zz\n")),
                 {"import", "{dir}/in.reg"}, 1, "", "Line 6: bad dword 'zz'", {"items", "English", "Dialogs"},
                 "Caption\n"},
        ToolCase{"ARefusedImportCreatesNoStore", importing("REGEDIT4\n\"a\"=\"b\"\n"), {"import", "{dir}/in.reg"}, 1,
                 "", "Line 2: a value before any key", {"languages"}, ""},
        // Reading commands create nothing and say what is missing.
        ToolCase{"GetOfAMissingLanguage", english, {"get", "Typo", "Sec", "Item"}, 1, "",
                 "The language 'Typo' is not in the store", {"languages"}, "English\n"},
        ToolCase{"SectionsOfAMissingLanguage", english, {"sections", "Nope"}, 1, "",
                 "The language 'Nope' is not in the store", {"languages"}, "English\n"},
        ToolCase{"ItemsOfAMissingSection", english, {"items", "English", "Menus"}, 1, "",
                 "The section 'Menus' is not in the language 'English'", {"sections", "English"}, "Dialogs\n"},
        ToolCase{"GetOfAMissingItem", english, {"get", "English", "Dialogs", "Nope"}, 1, "",
                 "The item 'Nope' is not in the section 'Dialogs' of the language 'English'",
                 {"items", "English", "Dialogs"}, "Caption\n"},
        ToolCase{"ExportOfAMissingLanguage", english, {"export", "Nope"}, 1, "",
                 "The language 'Nope' is not in the store", {"languages"}, "English\n"},
        ToolCase{"AMissingStoreIsReportedAndNotCreated", nullptr, {"--store", "{dir}/x/y/z.sqlite", "languages"}, 1, "",
                 "/x/y/z.sqlite' does not exist", {"--store", "{dir}/x", "status"}, "~/x (not created yet)"},
        ToolCase{"GetPrintsTheText", english, {"get", "english", "dialogs", "caption"}, 0, "Tab Stops\n", ""},
        // Names and texts that are not UTF-8.
        ToolCase{"AnItemNameThatIsNotUtf8", english, {"set", "English", "Dialogs", "Cap\xff", "x"}, 1, "",
                 "The item name 'Cap\\xFF' is not UTF-8", {"items", "English", "Dialogs"}, "Caption\n"},
        ToolCase{"ATextThatIsNotUtf8", english, {"set", "English", "Dialogs", "Caption", "Tab\xc3"}, 1, "",
                 "The text 'Tab\\xC3' is not UTF-8", {"get", "English", "Dialogs", "Caption"}, "Tab Stops\n"},
        ToolCase{"ALanguageNameThatIsNotUtf8", english, {"sections", "Engl\xe9sh"}, 1, "",
                 "The language name 'Engl\\xE9sh' is not UTF-8"},
        ToolCase{"AnImportedNameThatIsNotUtf8", with(english, importing(Head + "\"Cap\xfftion\"=\"x\"\n")),
                 {"import", "{dir}/in.reg"}, 1, "", "Line 3: the value name 'Cap\\xFFtion' is not UTF-8"},
        // Names with line breaks export escaped.
        ToolCase{"AValueNameWithALineBreakIsEscaped",
                 [](Scene& s) { test::runTool(s.temp.dir(), s.temp.path(), {"set", "L", "S", "two\nlines", "x"}); },
                 {"export", "L"}, 0,
                 "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\L\\S]\n\"two\\nlines\"=\"x\"\n\n", ""},
        // Honest answers.
        ToolCase{"CopyFromAMissingTemplate", english, {"copy", "Nope", "New"}, 1, "",
                 "The language 'Nope' is not in the store; nothing copied", {"languages"}, "English\n"},
        ToolCase{"CopyOntoAnExistingLanguage", english, {"copy", "English", "english"}, 1, "",
                 "The language 'english' already exists; nothing copied"},
        ToolCase{"CopyCopies", english, {"copy", "English", "Deutsch"}, 0, "", "", {"get", "Deutsch", "Dialogs", "Caption"},
                 "Tab Stops\n"},
        ToolCase{"SeedIntoAStoreWithLanguages", english, {"seed"}, 1, "", "already holds languages"},
        ToolCase{"SeedIntoAnEmptyStore", nullptr, {"seed"}, 0, "", "", {"languages"}, "English\nRussian\n"},
        ToolCase{"AStoreThatIsADirectory", [](Scene& s) { std::filesystem::create_directory(s.temp.path()); },
                 {"get", "English", "Dialogs", "Caption"}, 1, "", "store.sqlite' is a directory"},
        ToolCase{"AStoreThatCannotBeRead", [](Scene& s) {
                     // Filled first, while the store can still be written.
                     english(s);
                     // Others may now enter the folder, so the unprivileged run gets as far as the
                     // store and fails on the file itself, with the message the row expects.
                     chmod(s.dir().c_str(), 0755);
                     chmod(s.temp.path().c_str(), 0);
                 }, {"languages"},
                 1, "", "store.sqlite' cannot be read (Permission denied)", {}, {}, {true, {}}},
        ToolCase{"ImportOfADirectory", english, {"import", "{dir}"}, 1, "", "is a directory, not a REGEDIT4 file"},
        ToolCase{"ImportOfAMissingFile", english, {"import", "{dir}/nope.reg"}, 1, "", "File not found"},
        ToolCase{"HelpGoesToStandardOutput", nullptr, {"--help"}, 0, "~usage: kivedit-store", ""},
        ToolCase{"Version", nullptr, {"--version"}, 0, "kivedit-store 3.01\n", ""},
        ToolCase{"AWrongCommandShowsTheUsage", nullptr, {"get", "English"}, 2, "", "usage: kivedit-store"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kiv
