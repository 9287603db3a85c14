/*
 * Turns a branch of the store into REGEDIT4 text and reads such text back. Export walks the keys
 * depth first, and the form of a value follows from its type and bytes. Import goes line by line
 * and carries the key of the last bracketed line, to which the value lines after it belong. The
 * parsing helpers hand bad text to one function that throws, which ends the import at that point.
 */
#include "localisation/RegeditText.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace kiv {
namespace {

const std::string RootName = "HKEY_LOCAL_MACHINE";

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string hexBytes(const std::string& data) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // The cast keeps bytes above 7f positive: where char is signed, e9 would otherwise print
        // as ffffffe9, cut to fff by the buffer.
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
        if (i) out += ',';
        out += buf;
    }
    return out;
}

std::string valueText(const RegValue& v) {
    // The length is passed because the list starts with a zero byte, which would end a plain C
    // string and leave nothing to search for.
    const bool plain = v.data.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
    if (v.type == REG_SZ && plain) return quoted(v.data);
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n = 0;
        // The bytes are stored lowest first, so the loop starts at the last: 0a 00 00 00 becomes
        // dword:0000000a. A dword of another size takes the hex(N) form below.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return buf;
    }
    if (v.type == REG_BINARY) return "hex:" + hexBytes(v.data);
    return "hex(" + std::to_string(v.type) + "):" + hexBytes(v.data);
}

// Writes a key before its subkeys, with path growing by one name per level. A key whose info
// cannot be read leaves just its bracketed line; names and values that cannot be fetched are left
// out without an error.
void exportKey(RegistryFile& file, RegKey key, const std::string& path, std::ostream& out) {
    out << '[' << RootName << (path.empty() ? "" : "\\" + path) << "]\n";
    std::optional<RegKeyInfo> info = file.queryInfo(key);
    if (!info) return;
    std::vector<std::string> subKeys;
    for (uint32_t i = 0; i < info->subKeys; ++i)
        if (auto name = file.enumKey(key, i)) subKeys.push_back(*name);
    std::vector<std::string> values;
    for (uint32_t i = 0; i < info->values; ++i)
        if (auto name = file.enumValue(key, i)) values.push_back(*name);
    for (const std::string& name : values)
        if (auto value = file.queryValue(key, name))
            out << (name.empty() ? "@" : quoted(name)) << '=' << valueText(*value) << '\n';
    out << '\n';
    for (const std::string& name : subKeys)
        if (auto child = file.openKey(key, name)) exportKey(file, *child, path.empty() ? name : path + '\\' + name, out);
}

[[noreturn]] void bad(int line, const std::string& why) {
    throw ERegistryException("Line " + std::to_string(line) + ": " + why);
}

// Reads a quoted string starting at pos (at the opening quote); pos ends after it.
std::string unquote(const std::string& s, size_t& pos, int line) {
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // A backslash makes the next character literal, whatever it is, so \n reads as the letter
        // n.
        if (c == '\\') {
            if (++pos >= s.size()) break;
            c = s[pos];
        }
        out += c;
    }
    bad(line, "unterminated string");
}

// Takes one or two digits between commas, blanks around them allowed. Empty text gives empty data
// and a trailing comma is accepted, but a gap as in 0a,,ff is refused.
std::string parseHex(const std::string& s, int line) {
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
        if (pos >= s.size()) break;
        size_t end = s.find(',', pos);
        std::string byte = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        while (!byte.empty() && (byte.back() == ' ' || byte.back() == '\t')) byte.pop_back();
        if (byte.empty() || byte.size() > 2 || byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            bad(line, "bad hex byte '" + byte + "'");
        out += static_cast<char>(std::stoi(byte, nullptr, 16));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

RegValue parseValue(const std::string& s, int line) {
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string text = unquote(s, pos, line);
        if (s.find_first_not_of(" \t", pos) != std::string::npos) bad(line, "text after the string");
        return {REG_SZ, text};
    }
    if (s.rfind("dword:", 0) == 0) {
        std::string digits = s.substr(6);
        if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            bad(line, "bad dword '" + digits + "'");
        uint32_t n = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        std::string data;
        // Lowest byte first, the order valueText expects: dword:0000000a becomes 0a 00 00 00.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xff);
        return {REG_DWORD, data};
    }
    if (s.rfind("hex:", 0) == 0) return {REG_BINARY, parseHex(s.substr(4), line)};
    if (s.rfind("hex(", 0) == 0) {
        size_t close = s.find("):");
        // Without "):" the type is empty and the next check refuses it, so close + 2 is used only
        // with a position that was found.
        std::string type = close == std::string::npos ? "" : s.substr(4, close - 4);
        if (type.empty() || type.size() > 8 || type.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            bad(line, "bad value type");
        return {static_cast<uint32_t>(std::stoul(type, nullptr, 16)), parseHex(s.substr(close + 2), line)};
    }
    bad(line, "unknown value form");
}

}  // namespace

void ExportRegedit(RegistryFile& file, const std::string& path, std::ostream& out) {
    // Opened before the header goes out, so a missing key leaves the stream untouched.
    std::optional<RegKey> key = file.openKey(HKEY_LOCAL_MACHINE, path);
    if (!key) throw ERegistryException("Key not found: " + RootName + "\\" + path);
    out << "REGEDIT4\n\n";
    exportKey(file, *key, path, out);
}

void ImportRegedit(RegistryFile& file, std::istream& in) {
    std::string raw;
    int line = 0;
    std::optional<RegKey> key;
    bool seenHeader = false;
    while (std::getline(in, raw)) {
        ++line;
        // Errors name the line a value starts on, even when its hex list runs over several.
        const int first = line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (line == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        // A hex list may go on over lines that end in "\".
        while (!raw.empty() && raw.back() == '\\' && raw.find("=hex") != std::string::npos) {
            raw.pop_back();
            std::string next;
            if (!std::getline(in, next)) break;
            ++line;
            if (!next.empty() && next.back() == '\r') next.pop_back();
            raw += next.substr(std::min(next.find_first_not_of(" \t"), next.size()));
        }
        if (raw.empty() || raw[0] == ';') continue;
        if (!seenHeader) {
            if (raw != "REGEDIT4") bad(first, "the file does not start with REGEDIT4");
            seenHeader = true;
            continue;
        }
        if (raw[0] == '[') {
            // Also refuses a lone "[", for which the length minus 2 below would wrap around.
            if (raw.back() != ']') bad(first, "unterminated key name");
            std::string path = raw.substr(1, raw.size() - 2);
            // The root must be followed by a backslash or nothing, so HKEY_LOCAL_MACHINE2 is
            // refused.
            if (path.rfind(RootName, 0) != 0 || (path.size() > RootName.size() && path[RootName.size()] != '\\'))
                bad(first, "keys must lie under " + RootName);
            // The root has 18 characters, so a path starts at 19; for the root alone min keeps the
            // start at 18, since substr throws beyond the end.
            path = path.substr(std::min(path.size(), RootName.size() + 1));
            key = file.createKey(HKEY_LOCAL_MACHINE, path);
            if (!key) throw ERegistryException("Failed to create key \\" + path);
            continue;
        }
        if (!key) bad(first, "a value before any key");
        std::string name;
        size_t pos = 0;
        if (raw[0] == '@') {
            pos = 1;
        } else if (raw[0] == '"') {
            name = unquote(raw, pos, first);
        } else {
            bad(first, "expected a key or a value");
        }
        if (pos >= raw.size() || raw[pos] != '=') bad(first, "expected '='");
        RegValue value = parseValue(raw.substr(pos + 1), first);
        if (!file.setValue(*key, name, value.type, value.data))
            throw ERegistryException("Failed to set data for '" + name + "'");
    }
    if (!seenHeader) bad(line, "the file does not start with REGEDIT4");
}

}  // namespace kiv
