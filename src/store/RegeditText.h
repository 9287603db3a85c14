#pragma once
// The store as REGEDIT4 text: "REGEDIT4", then "[HKEY_LOCAL_MACHINE\...]" lines for the
// keys, each followed by its values: "name"="text" for strings, "name"=dword:0000000a,
// "name"=hex:.. for binary data and "name"=hex(N):.. for other types, N in hexadecimal;
// "@" names the unnamed value. Quoted names and texts escape "\" and '"' with a
// backslash, and a line break as \n or \r. Strings whose bytes the quoted form cannot
// carry (zero bytes, line breaks, bytes that are not UTF-8) are written as hex(1).
//
// Whatever ExportRegedit writes, ReadRegedit and WriteRegedit bring back into the same tree.
#include "store/Registry.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace kiv {

// Writes the key at path (from the root, without a leading "\") and everything below
// it, in enumeration order. A key without values is written only when it has no
// subkeys: the keys below it bring it back. Throws ERegistryException when the key
// does not exist or holds a name the text cannot carry (a store written by something
// else). Stops at the first write the stream refuses; the caller checks the stream.
void ExportRegedit(RegistryFile& file, const std::string& path, std::ostream& out);

// A REGEDIT4 text read and checked, not yet written.
struct RegeditSteps;
struct RegeditText {
    RegeditText();
    RegeditText(RegeditText&&) noexcept;
    RegeditText& operator=(RegeditText&&) noexcept;
    ~RegeditText();
    std::unique_ptr<RegeditSteps> steps;
};

// Throws ERegistryException with the line number for text it cannot read (also names
// or texts that are not UTF-8, and keys deeper than MaxKeyDepth).
RegeditText ReadRegedit(std::istream& in);

// Creates the keys and sets the values, in one transaction: on any error nothing is
// written. Throws the store's messages for keys or values the store refuses.
void WriteRegedit(RegistryFile& file, const RegeditText& text);

}  // namespace kiv
