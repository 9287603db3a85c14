// kivedit-store: the language store from the command line, for administrators and
// scripts. Same store file and same store operations as the editor.
#include "localisation/LanguageSeed.h"
#include "localisation/LanguageStore.h"
#include "localisation/RegeditText.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

namespace {

using namespace kiv;

const char* const Usage =
    "usage: kivedit-store [--store FILE] COMMAND\n"
    "  languages                       list the languages\n"
    "  sections LANG                   list the sections of a language\n"
    "  items LANG SECTION              list the items of a section\n"
    "  get LANG SECTION ITEM           print an item's text\n"
    "  set LANG SECTION ITEM TEXT      store an item's text\n"
    "  copy TEMPLATE NEW               create NEW as a copy of TEMPLATE\n"
    "  seed                            write the built-in languages into an empty store\n"
    "  export [LANG]                   write the store (or one language) as REGEDIT4 text\n"
    "  import FILE                     read REGEDIT4 text into the store\n"
    "The store is $KIVEDIT_STORE, else $XDG_DATA_HOME/kivedit/store.sqlite.\n";

struct Usage_ {};

QString arg(const std::vector<std::string>& a, size_t i) {
    return QString::fromStdString(a.at(i));
}

void printList(const QStringList& list) {
    for (const QString& name : list) std::cout << name.toStdString() << '\n';
}

int run(const std::vector<std::string>& a) {
    struct Command {
        size_t minArgs, maxArgs;
        std::function<void(TRegistry&)> body;
    };
    const std::map<std::string, Command> commands = {
        {"languages", {0, 0, [&](TRegistry& r) { QStringList l; ListLanguages(r, l); printList(l); }}},
        {"sections", {1, 1, [&](TRegistry& r) { QStringList l; ListSections(r, arg(a, 1), l); printList(l); }}},
        {"items", {2, 2, [&](TRegistry& r) { QStringList l; ListItems(r, arg(a, 1), arg(a, 2), l); printList(l); }}},
        {"get", {3, 3, [&](TRegistry& r) { std::cout << ReadItem(r, arg(a, 1), arg(a, 2), arg(a, 3)).toStdString() << '\n'; }}},
        {"set", {4, 4, [&](TRegistry& r) { WriteItem(r, arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4)); }}},
        {"copy", {2, 2, [&](TRegistry& r) {
             CopyLanguage(r, arg(a, 1), arg(a, 2));
         }}},
        {"seed", {0, 0, [&](TRegistry& r) {
             if (!SeedLanguages(r)) std::cerr << "kivedit-store: the store already holds languages or cannot be written; nothing seeded\n";
         }}},
        {"export", {0, 1, [&](TRegistry& r) {
             std::string path = StoreRoot.mid(1).chopped(1).toStdString();
             if (a.size() > 1) {
                 CheckName("language", arg(a, 1));
                 path += "\\" + a[1];
             }
             ExportRegedit(r.file(), path, std::cout);
         }}},
        {"import", {1, 1, [&](TRegistry& r) {
             std::ifstream in(a[1], std::ios::binary);
             if (!in) throw EInOutError(errno, a[1]);
             ImportRegedit(r.file(), in);
         }}},
    };
    if (a.empty()) throw Usage_{};
    auto it = commands.find(a[0]);
    if (it == commands.end() || a.size() - 1 < it->second.minArgs || a.size() - 1 > it->second.maxArgs) throw Usage_{};
    TRegistry registry;
    if (!registry.file().problem().empty()) throw ERegistryException(registry.file().problem());
    it->second.body(registry);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--store") {
        setenv("KIVEDIT_STORE", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    try {
        return run(args);
    } catch (const Usage_&) {
        std::cerr << Usage;
        return 2;
    } catch (const kiv::Exception& e) {
        std::cerr << "kivedit-store: " << e.what() << (e.detail().empty() ? "" : ": " + e.detail()) << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "kivedit-store: " << e.what() << '\n';
        return 1;
    }
}
