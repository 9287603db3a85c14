/*
 * Checks the REGEDIT4 text form of the store in both directions. ReadRegedit parses a text,
 * WriteRegedit puts the result into a RegistryFile, and ExportRegedit writes the keys below a path
 * out again; malformed input ends in an ERegistryException that names the line. The tests also
 * hold the limit on key depth and the rollback of a transaction that was not committed. Each works
 * on a fresh temporary store.
 */
#include "store/RegeditText.h"

#include "TempStore.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kiv {
namespace {

// A key without values is written only when no key lies below it.
const char* const Intermediate = "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Čeština]\n\n";
// Both the import's source and the export expected from it, byte for byte. A text with a line
// break is written as hex(1), here 61,0a,62 for a, line break, b, while a line break in a name is
// escaped. Eleven has two bytes and Top none, and both must keep their type all the same.
const char* const Text =
    "REGEDIT4\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Čeština\\Dialogs]\n"
    "@=\"default\"\n"
    "\"Quote \\\"q\\\"\"=\"back\\\\slash\"\n"
    "\"Empty\"=\"\"\n"
    "\"Count\"=dword:0000000a\n"
    "\"Bytes\"=hex:00,ff,10\n"
    "\"Lines\"=hex(1):61,0a,62\n"
    "\"Expand\"=hex(2):25,41,25\n"
    "\"Line\\nBreak\\r\"=\"x\"\n"
    "\"Eleven\"=hex(b):01,02\n"
    "\"Top\"=hex(ffffffff):\n"
    "\n";

TEST(Regedit, ImportThenExportGivesTheTextBack) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    std::string text = Text;
    // "REGEDIT4", its line break and the empty line make 10 characters, so the extra key goes in
    // just before the first bracket. It has no values and Dialogs lies below it, so the export
    // must drop it and match Text, not text.
    std::istringstream in(text.insert(10, Intermediate));
    WriteRegedit(file, ReadRegedit(in));
    auto key = file.openKey(HKEY_LOCAL_MACHINE, "software\\kiv\\kiveditor\\ČEŠTINA\\dialogs");
    ASSERT_TRUE(key);
    // The dword 0000000a is stored with its lowest byte first: 0a 00 00 00.
    EXPECT_EQ(file.queryValue(*key, "Count")->data, std::string("\x0a\0\0\0", 4));
    EXPECT_EQ(file.queryValue(*key, "Count")->type, REG_DWORD);
    EXPECT_EQ(file.queryValue(*key, "quote \"Q\"")->data, "back\\slash");
    EXPECT_EQ(file.queryValue(*key, "Lines")->type, REG_SZ);
    EXPECT_EQ(file.queryValue(*key, "Lines")->data, "a\nb");
    EXPECT_EQ(file.queryValue(*key, "Empty")->data, "");
    EXPECT_EQ(file.queryValue(*key, "line\nbreak\r")->data, "x");
    EXPECT_EQ(file.queryValue(*key, "Eleven")->type, REG_QWORD);
    EXPECT_EQ(file.queryValue(*key, "Top")->type, 0xffffffffu);
    std::ostringstream out;
    ExportRegedit(file, "Software\\KIV\\KivEditor\\Čeština", out);
    EXPECT_EQ(out.str(), Text);
}

// A backslash at the end of a line carries the list on, and the blanks that begin the next line
// are skipped. Lines may end in CR LF.
TEST(Regedit, LongHexListsMayContinueOnTheNextLine) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    std::istringstream in("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"B\"=hex:01,02,\\\r\n  03\r\n");
    WriteRegedit(file, ReadRegedit(in));
    EXPECT_EQ(file.queryValue(*file.openKey(HKEY_LOCAL_MACHINE, "K"), "B")->data, "\x01\x02\x03");
}

// Gives a backslash before each level, so deep(2) is \k\k and can follow the root key's name
// directly. A path for openKey must not begin with one, hence the substr(1) below.
std::string deep(int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += "\\k";
    return path;
}

// The deepest key allowed can be imported, opened and exported, and one level more is refused by
// createKey. The levels above it have no values, so the export from "k" writes the last key alone.
TEST(Regedit, KeysMayLieAsDeepAsTheLimit) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    std::istringstream in("REGEDIT4\n[HKEY_LOCAL_MACHINE" + deep(MaxKeyDepth) + "]\n\"v\"=\"x\"\n");
    WriteRegedit(file, ReadRegedit(in));
    const std::string path = deep(MaxKeyDepth).substr(1);
    auto key = file.openKey(HKEY_LOCAL_MACHINE, path);
    ASSERT_TRUE(key);
    EXPECT_FALSE(file.createKey(*key, "one more"));
    std::ostringstream out;
    ExportRegedit(file, "k", out);
    EXPECT_EQ(out.str(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + path + "]\n\"v\"=\"x\"\n\n");
}

// Inside the transaction its own writes can be seen. Leaving the block without commit takes back
// the parent "A" too, though it was only created on the way to "B".
TEST(Regedit, WritesLeftUncommittedLeaveNoTrace) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    {
        RegistryFile::Transaction transaction(file);
        ASSERT_TRUE(transaction.active());
        auto key = file.createKey(HKEY_LOCAL_MACHINE, "A\\B");
        ASSERT_TRUE(key && file.setValue(*key, "v", REG_SZ, "x"));
        EXPECT_TRUE(file.openKey(HKEY_LOCAL_MACHINE, "A\\B"));
    }
    EXPECT_FALSE(file.openKey(HKEY_LOCAL_MACHINE, "A"));
    EXPECT_TRUE(file.createKey(HKEY_LOCAL_MACHINE, "A\\B\\C").has_value());  // no stale key from the rollback
}

// Lines are counted from 1, the REGEDIT4 line included. Bytes that are not UTF-8 appear in the
// message as \xC3 and the like, so the message itself stays readable. MaxKeyDepth + 1 is the first
// depth refused, which makes the limit 512.
TEST(Regedit, UnreadableTextNamesItsLine) {
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"[HKEY_LOCAL_MACHINE\\K]\n", "Line 1: the file does not start with REGEDIT4"},
             {"REGEDIT4\n\"a\"=\"b\"\n", "Line 2: a value before any key"},
             {"REGEDIT4\n[HKEY_CURRENT_USER\\K]\n", "Line 2: keys must lie under HKEY_LOCAL_MACHINE"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=dword:xyz\n", "Line 3: bad dword 'xyz'"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"open\n", "Line 3: unterminated string"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE" + deep(MaxKeyDepth + 1) + "]\n", "Line 2: the key lies deeper than 512 levels"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K\xc3]\n", "Line 2: the key name 'K\\xC3' is not UTF-8"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"a\xff\"=\"x\"\n", "Line 3: the value name 'a\\xFF' is not UTF-8"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"\xe2\x82\"\n", "Line 3: the text of 'a' is not UTF-8: \\xE2\\x82"},
             {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K\rL]\n", "Line 2: the key name 'K\rL' holds a line break or a zero byte"},
         }) {
        test::TempStore temp;
        RegistryFile file(temp.path());
        std::istringstream in(text);
        try {
            // Reading and writing stand in one try block, so a message may come from either step.
            WriteRegedit(file, ReadRegedit(in));
            ADD_FAILURE() << "no exception for " << text;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace kiv
