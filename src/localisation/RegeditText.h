#pragma once
// The store as REGEDIT4 text: "REGEDIT4", then one "[HKEY_LOCAL_MACHINE\...]" line
// per key, each followed by its values: "name"="text" for strings (with \\ and \"
// escaped), "name"=dword:0000000a, "name"=hex:.. for binary data and
// "name"=hex(N):.. for other types; "@" names the unnamed value. Strings whose bytes
// the quoted form cannot carry (zero bytes, line breaks) are written as hex(1).
#include "platform/Registry.h"

#include <iosfwd>
#include <string>

namespace kiv {

// Writes the key at path (from the root, without a leading "\") and everything below
// it. Throws ERegistryException when the key does not exist.
void ExportRegedit(RegistryFile& file, const std::string& path, std::ostream& out);

// Creates the keys and sets the values of a REGEDIT4 text. Throws ERegistryException
// with the line number for text it cannot read, and the store's messages for keys
// or values the store refuses; what was written before stays.
void ImportRegedit(RegistryFile& file, std::istream& in);

}  // namespace kiv
