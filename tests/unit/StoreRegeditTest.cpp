/*
 * Checks the REGEDIT4 text format in both directions against a store in a temporary file. Text is
 * imported from a stream, the values are looked up by key and name, and the key is exported again
 * to be compared with the input. Malformed texts must raise an exception whose message gives the
 * line and the reason.
 */
#include "localisation/RegeditText.h"

#include "TempStore.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kiv {
namespace {

// Compared whole with the export, so the blank lines, the order of the values and the lower-case
// hex digits must be just as the exporter writes them.
const char* const Text =
    "REGEDIT4\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Čeština]\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Čeština\\Dialogs]\n"
    "@=\"default\"\n"
    "\"Quote \\\"q\\\"\"=\"back\\\\slash\"\n"
    "\"Empty\"=\"\"\n"
    "\"Count\"=dword:0000000a\n"
    "\"Bytes\"=hex:00,ff,10\n"
    "\"Lines\"=hex(1):61,0a,62\n"
    "\"Expand\"=hex(2):25,41,25\n"
    "\n";

TEST(Regedit, ImportThenExportGivesTheTextBack) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    std::istringstream in(Text);
    ImportRegedit(file, in);
    // The case differs from the imported path on purpose, including the non-ASCII "Č": lookups
    // must ignore it.
    auto key = file.openKey(HKEY_LOCAL_MACHINE, "software\\kiv\\kiveditor\\ČEŠTINA\\dialogs");
    ASSERT_TRUE(key);
    // dword 0000000a is 10, stored as four bytes with the lowest first: 0a 00 00 00.
    EXPECT_EQ(file.queryValue(*key, "Count")->data, std::string("\x0a\0\0\0", 4));
    EXPECT_EQ(file.queryValue(*key, "Count")->type, REG_DWORD);
    EXPECT_EQ(file.queryValue(*key, "quote \"Q\"")->data, "back\\slash");
    // hex(1) is a string given as bytes: 61 0a 62 is "a", a line break, "b". The export must
    // choose this form again, while "Empty" stays quoted.
    EXPECT_EQ(file.queryValue(*key, "Lines")->type, REG_SZ);
    EXPECT_EQ(file.queryValue(*key, "Lines")->data, "a\nb");
    EXPECT_EQ(file.queryValue(*key, "Empty")->data, "");
    std::ostringstream out;
    ExportRegedit(file, "Software\\KIV\\KivEditor\\Čeština", out);
    EXPECT_EQ(out.str(), Text);
}

TEST(Regedit, LongHexListsMayContinueOnTheNextLine) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    // Also covers CRLF line ends and the indent before the continued bytes.
    std::istringstream in("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"B\"=hex:01,02,\\\r\n  03\r\n");
    ImportRegedit(file, in);
    EXPECT_EQ(file.queryValue(*file.openKey(HKEY_LOCAL_MACHINE, "K"), "B")->data, "\x01\x02\x03");
}

TEST(Regedit, UnreadableTextNamesItsLine) {
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"[HKEY_LOCAL_MACHINE\\K]\n", "Line 1: the file does not start with REGEDIT4"},
             {"REGEDIT4\n\"a\"=\"b\"\n", "Line 2: a value before any key"},
             {"REGEDIT4\n[HKEY_CURRENT_USER\\K]\n", "Line 2: keys must lie under HKEY_LOCAL_MACHINE"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=dword:xyz\n", "Line 3: bad dword 'xyz'"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"open\n", "Line 3: unterminated string"},
         }) {
        test::TempStore temp;
        RegistryFile file(temp.path());
        std::istringstream in(text);
        try {
            ImportRegedit(file, in);
            // Reached only if the import accepted the text.
            ADD_FAILURE() << "no exception for " << text;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace kiv
