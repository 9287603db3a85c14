// kivedit-store: the language store from the command line, for administrators and
// scripts. Same store file and same store operations as the editor; the reading
// commands create nothing and report what is missing.
//
// Exit status: 0 done, 1 an error (the message names its cause), 2 a usage error.
#include "languages/LanguageSeed.h"
#include "languages/LanguageStore.h"
#include "store/RegeditText.h"
#include "languages/StoreLookup.h"
#include "base/ReadableName.h"
#include "store/StoreFileSystem.h"
#include "base/Utf8.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace {

using namespace kiv;

// Goes to stdout for --help and to stderr after a usage error. The command list here is kept by
// hand beside the table in commands(), so a new command needs both.
const char* const Usage =
    "usage: kivedit-store [--store FILE] COMMAND\n"
    "       kivedit-store --help | --version\n"
    "Reading commands (they create nothing; a missing store, language, section or item is an error):\n"
    "  languages                       list the languages\n"
    "  sections LANG                   list the sections of a language\n"
    "  items LANG SECTION              list the items of a section\n"
    "  get LANG SECTION ITEM           print an item's text\n"
    "  export [LANG]                   write the store (or one language) as REGEDIT4 text\n"
    "  status                          show the store's file, file system and journal mode\n"
    "Writing commands (they create the store when it is missing):\n"
    "  set LANG SECTION ITEM TEXT      store an item's text\n"
    "  copy TEMPLATE NEW               create NEW as a copy of TEMPLATE\n"
    "  seed                            write the built-in languages into a store without languages\n"
    "  import FILE                     read REGEDIT4 text into the store, all of it or nothing\n"
    "Names and texts are UTF-8. Keys lie at most 512 levels deep.\n"
    "The store is $KIVEDIT_STORE, else $XDG_DATA_HOME/kivedit/store.sqlite. It uses a WAL journal,\n"
    "or a rollback journal on a network file system (NFS, SMB, ...); `status` says which.\n"
    "Exit status: 0 done, 1 an error, 2 a usage error.\n";

// Carries no message: main answers it with the usage text and status 2.
struct UsageError {};

// Ends the running command; main prints the message and exits with 1.
[[noreturn]] void fail(const std::string& message) {
    throw ERegistryException(message);
}

// Index 0 is the command's own name, so arguments count from 1. fromStdString replaces bad UTF-8
// without an error, which is why the commands call requireUtf8 before this.
QString arg(const std::vector<std::string>& a, size_t i) {
    return QString::fromStdString(a.at(i));
}

void printList(const QStringList& list) {
    for (const QString& name : list) std::cout << name.toStdString() << '\n';
}

// Names and texts reach the store only as UTF-8: replacing bad bytes would merge names.
void requireUtf8(const std::vector<std::string>& a, std::initializer_list<const char*> kinds) {
    // Kinds pair with arguments by position, starting after the command name; a kind without an
    // argument is skipped.
    size_t i = 1;
    for (const char* kind : kinds) {
        if (i < a.size() && !IsUtf8(a[i])) fail(std::string("The ") + kind + " '" + ShowBytes(a[i]) + "' is not UTF-8");
        ++i;
    }
}

RegeditText readImport(const std::string& name) {
    struct stat st{};
    // Asking stat first gives a dependable errno for a missing file, and catches a directory,
    // which an ifstream on Linux can open and then fail to read, looking like an empty file.
    if (::stat(name.c_str(), &st) != 0) throw EInOutError(errno, name);
    if (S_ISDIR(st.st_mode)) fail("'" + name + "' is a directory, not a REGEDIT4 file");
    std::ifstream in(name, std::ios::binary);
    if (!in) throw EInOutError(errno, name);
    return ReadRegedit(in);
}

// Describes the store even when it is missing or cannot be used, so run() lets this command past
// its usability check.
void status(RegistryFile& file) {
    const StoreFileSystem fs = FileSystemOf(file.path());
    struct stat st{};
    const bool exists = ::stat(file.path().c_str(), &st) == 0;
    std::cout << "store: " << file.path() << (exists ? "" : " (not created yet)") << '\n';
    // A number from statfs is cut to 32 bits and needs at most 11 bytes here ("0x", eight digits,
    // the end); snprintf truncates a longer one set through the test variable.
    char magic[16];
    std::snprintf(magic, sizeof magic, "0x%lx", fs.magic);
    std::cout << "file system: " << fs.name << " (" << magic << ")\n";
    // Only a store that exists and can be read is asked for its real mode; otherwise this shows
    // the mode its file system calls for. On NFS, "truncate" prints as "rollback journal
    // (truncate)".
    const std::string mode = exists && file.unusableReason(false).empty() ? file.journalMode() : JournalModeFor(fs);
    std::cout << "journal: " << (mode == "wal" ? "WAL" : "rollback journal (" + mode + ")") << '\n';
}

// The argument limits leave out the command name. The writes flag decides whether run() asks for a
// store usable for writing or only for reading.
struct Command {
    size_t minArgs, maxArgs;
    bool writes;
    std::function<void(TRegistry&)> body;
};

// import is read before the store is touched: a file it refuses leaves no trace.
std::map<std::string, Command> commands(const std::vector<std::string>& a, std::optional<RegeditText>& import) {
    // The bodies hold a and import by reference, so both must outlive the map. import is still
    // empty while the table is built; run() fills it before the import body dereferences it.
    return {
        {"languages", {0, 0, false, [&](TRegistry& r) { printList(LookUpLanguages(r.file())); }}},
        {"sections", {1, 1, false, [&](TRegistry& r) {
             requireUtf8(a, {"language name"});
             printList(LookUpSections(r.file(), arg(a, 1)));
         }}},
        {"items", {2, 2, false, [&](TRegistry& r) {
             requireUtf8(a, {"language name", "section name"});
             printList(LookUpItems(r.file(), arg(a, 1), arg(a, 2)));
         }}},
        {"get", {3, 3, false, [&](TRegistry& r) {
             requireUtf8(a, {"language name", "section name", "item name"});
             std::cout << LookUpItem(r.file(), arg(a, 1), arg(a, 2), arg(a, 3)).toStdString() << '\n';
         }}},
        {"export", {0, 1, false, [&](TRegistry& r) {
             // Drops the first and last character of StoreRoot, so that a language can be joined
             // on below with a single backslash.
             std::string path = StoreRoot.mid(1).chopped(1).toStdString();
             if (a.size() > 1) {
                 requireUtf8(a, {"language name"});
                 LookUpSections(r.file(), arg(a, 1));  // reports a missing language
                 path += "\\" + a[1];
             }
             ExportRegedit(r.file(), path, std::cout);
         }}},
        {"status", {0, 0, false, [&](TRegistry& r) { status(r.file()); }}},
        {"set", {4, 4, true, [&](TRegistry& r) {
             requireUtf8(a, {"language name", "section name", "item name", "text"});
             WriteItem(r, arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4));
         }}},
        {"copy", {2, 2, true, [&](TRegistry& r) {
             requireUtf8(a, {"language name", "language name"});
             switch (CopyLanguage(r, arg(a, 1), arg(a, 2))) {
             case CopyResult::Copied:
                 break;
             case CopyResult::NoTemplate:
                 // fail never returns, so this case does not run on into the next.
                 fail("The language '" + a[1] + "' is not in the store; nothing copied");
             case CopyResult::Exists:
                 fail("The language '" + a[2] + "' already exists; nothing copied");
             }
         }}},
        {"seed", {0, 0, true, [&](TRegistry& r) {
             // A false result does not tell its cause. Looking for languages afterwards separates
             // a store that was already filled from one that could not be written, and busy() adds
             // the reason when it is known.
             if (!SeedLanguages(r)) {
                 if (!LookUpLanguages(r.file()).isEmpty()) fail("The store already holds languages; nothing seeded");
                 fail("The store could not be seeded" + (r.file().busy() ? std::string(": it is busy") : ""));
             }
         }}},
        {"import", {1, 1, true, [&](TRegistry& r) { WriteRegedit(r.file(), *import); }}},
    };
}

// The order matters: the arguments are checked first, then an import file is parsed, then the
// store is checked, and only then does the body run.
int run(const std::vector<std::string>& a) {
    if (a.empty()) throw UsageError{};
    std::optional<RegeditText> import;
    const auto all = commands(a, import);
    auto it = all.find(a[0]);
    // The empty list was refused above, so size() - 1 cannot wrap. For "get en Menu" it is 2,
    // below the minimum of 3, and the usage text follows.
    if (it == all.end() || a.size() - 1 < it->second.minArgs || a.size() - 1 > it->second.maxArgs) throw UsageError{};
    if (a[0] == "import") import = readImport(a[1]);
    TRegistry registry(std::make_shared<RegistryFile>(RegistryFile::defaultPath()));
    if (a[0] != "status")
        if (std::string why = registry.file().unusableReason(it->second.writes); !why.empty()) fail(why);
    it->second.body(registry);
    return 0;
}

// A full disk shows only when the buffered output is written out and closed.
int finishOutput(int status) {
    std::cout.flush();
    // std::cout hands its bytes to stdout, so both layers are flushed, in that order, before the
    // error flag is read.
    const bool written = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Saved now because fclose may overwrite errno.
    const int error = errno;
    // fclose stands first so that it runs even after a failed write. The message then uses the
    // saved error for a failed write, or the fresh errno when only the close failed.
    if (std::fclose(stdout) != 0 || !written) {
        std::cerr << "kivedit-store: the output could not be written: " << std::strerror(written ? errno : error)
                  << '\n';
        // Lost output turns even a successful command into an error.
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << Usage;
        return finishOutput(0);
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "kivedit-store " << KIV_VERSION << '\n';
        return finishOutput(0);
    }
    // Recognised only in front of the command. After the erase args[0] is the command again;
    // "--store FILE" alone leaves an empty list, and "--store" without a file is an unknown
    // command, so both end as usage errors.
    if (args.size() >= 2 && args[0] == "--store") {
        // The choice travels through the environment, so it must be set before run() asks for the
        // default path; the 1 lets it override an inherited value.
        setenv("KIVEDIT_STORE", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    int status = 0;
    try {
        status = run(args);
    } catch (const UsageError&) {
        std::cerr << Usage;
        // Usage errors are thrown before any command body runs, so no output is waiting to be
        // checked here.
        return 2;
    } catch (const kiv::Exception& e) {
        // Names come from outside (a path, a key in a file): their control bytes are shown, never sent.
        std::cerr << "kivedit-store: " << kiv::ReadableName(e.what())
                  << (e.detail().empty() ? "" : ": " + kiv::ReadableName(e.detail())) << '\n';
        status = 1;
    } catch (const std::exception& e) {
        std::cerr << "kivedit-store: " << kiv::ReadableName(e.what()) << '\n';
        status = 1;
    }
    // A failed command may have printed part of its output, so it takes this way too.
    return finishOutput(status);
}
