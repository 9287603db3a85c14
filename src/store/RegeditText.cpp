/*
 * Turns a tree of the store into REGEDIT4 text and back. Export walks the keys from a list of
 * pending ones and writes each value in the form its type and bytes allow. Import has two stages:
 * parse() checks the whole text and turns it into steps, then WriteRegedit replays them in order
 * inside one transaction. A text with a mistake anywhere is therefore refused before the store is
 * touched. The order of the steps matters, since a value belongs to the last key before it.
 */
#include "store/RegeditText.h"

#include "base/Utf8.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace kiv {
namespace {

const std::string RootName = "HKEY_LOCAL_MACHINE";

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
    }
    return out + '"';
}

std::string hexBytes(const std::string& data) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
        if (i) out += ',';
        out += buf;
    }
    return out;
}

std::string valueText(const RegValue& v) {
    // The length 3 is needed because the set begins with a zero byte, which would otherwise end
    // the literal at once.
    const bool plain = v.data.find_first_of(std::string("\0\r\n", 3)) == std::string::npos && IsUtf8(v.data);
    if (v.type == REG_SZ && plain) return quoted(v.data);
    char buf[24];
    // The data holds the lowest byte first, so the loop starts at the last byte: 0a 00 00 00 is
    // written as dword:0000000a. A REG_DWORD of another size falls through to the hex(4) form,
    // which keeps its bytes as they are.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return buf;
    }
    if (v.type == REG_BINARY) return "hex:" + hexBytes(v.data);
    // Empty data leaves nothing after the colon, which parseHex reads back as empty.
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    return buf + hexBytes(v.data);
}

// The last parameter chooses between enumKey and enumValue. An index that yields no name is
// skipped, so the list can be shorter than count.
std::vector<std::string> namesOf(RegistryFile& file, RegKey key, uint32_t count,
                                 std::optional<std::string> (RegistryFile::*name)(RegKey, uint32_t)) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
        if (auto n = (file.*name)(key, i)) names.push_back(*n);
    return names;
}

// Counts the parts that are not empty, as keyPath does on import: "Software\KIV" is 2 and the
// root's empty path is 0.
int depthOfPath(const std::string& path) {
    int depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) ++depth;
        start = end + 1;
    }
    return depth;
}

// Depth first, with a list of pending keys instead of recursion; each key's path is
// built once from its parent's, so the work is linear in what is written.
void exportTree(RegistryFile& file, RegKey root, const std::string& rootPath, std::ostream& out) {
    struct Pending {
        RegKey key;
        std::string path;
        int depth;
    };
    std::vector<Pending> pending{{root, rootPath, depthOfPath(rootPath)}};
    // The stream is tested for each key, so a refused write ends the walk without an exception.
    while (!pending.empty() && out) {
        Pending at = std::move(pending.back());
        pending.pop_back();
        const std::string header = RootName + (at.path.empty() ? "" : "\\" + at.path);
        std::optional<RegKeyInfo> info = file.queryInfo(at.key);
        if (!info) throw ERegistryException("Failed to read key " + header);
        const std::vector<std::string> subKeys = namesOf(file, at.key, info->subKeys, &RegistryFile::enumKey);
        const std::vector<std::string> values = namesOf(file, at.key, info->values, &RegistryFile::enumValue);
        // A key that has subkeys but no values needs no header, as creating a key below it creates
        // it too.
        if (!values.empty() || subKeys.empty()) {
            out << '[' << header << "]\n";
            for (const std::string& name : values) {
                if (!RegistryFile::validValueName(name))
                    throw ERegistryException("The value name '" + ShowBytes(name) + "' in " + header +
                                             " cannot be exported");
                if (auto value = file.queryValue(at.key, name))
                    out << (name.empty() ? "@" : quoted(name)) << '=' << valueText(*value) << '\n';
            }
            out << '\n';
        }
        // A key at MaxKeyDepth itself is still written; only subkeys below it are refused, because
        // the import would reject their lines.
        if (!subKeys.empty() && at.depth >= MaxKeyDepth)
            throw ERegistryException("The keys below " + header + " lie deeper than " + std::to_string(MaxKeyDepth) +
                                     " levels and cannot be exported");
        // The list is taken from its end, so the subkeys go in backwards: with A and B, B is
        // pushed first, and A and everything below it are written before B.
        for (auto it = subKeys.rbegin(); it != subKeys.rend(); ++it) {
            if (!RegistryFile::validKeyName(*it))
                throw ERegistryException("The key name '" + ShowBytes(*it) + "' in " + header + " cannot be exported");
            if (auto child = file.openKey(at.key, *it))
                pending.push_back({*child, at.path.empty() ? *it : at.path + '\\' + *it, at.depth + 1});
        }
    }
}

// Being noreturn lets unquote and parseValue end in a call to it without returning a value.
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
        if (c == '\\') {
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string. After a backslash, n and r mean line breaks and any other character stands
            // for itself, which covers the escaped quote and backslash.
            if (++pos >= s.size()) break;
            c = s[pos] == 'n' ? '\n' : s[pos] == 'r' ? '\r' : s[pos];
        }
        out += c;
    }
    bad(line, "unterminated string");
}

// Reads bytes of one or two digits with blanks allowed around them, so "0a, f" gives 0a 0f. Empty
// input gives empty data and a comma at the end is accepted, but an empty place between two commas
// is an error.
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
            bad(line, "bad hex byte '" + ShowBytes(byte) + "'");
        out += static_cast<char>(std::stoi(byte, nullptr, 16));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

// Checked before std::stoul is called: it would throw its own exception on text without digits,
// and would accept a sign or a "0x". Eight digits at most keep the number within 32 bits.
bool hexDigits(const std::string& s, size_t maxLength) {
    return !s.empty() && s.size() <= maxLength && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

RegValue parseValue(const std::string& name, const std::string& s, int line) {
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string text = unquote(s, pos, line);
        // Only blanks may follow the closing quote, where unquote left pos.
        if (s.find_first_not_of(" \t", pos) != std::string::npos) bad(line, "text after the string");
        if (!IsUtf8(text)) bad(line, "the text of '" + name + "' is not UTF-8: " + ShowBytes(text));
        return {REG_SZ, text};
    }
    if (s.rfind("dword:", 0) == 0) {
        std::string digits = s.substr(6);
        if (!hexDigits(digits, 8)) bad(line, "bad dword '" + ShowBytes(digits) + "'");
        uint32_t n = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        std::string data;
        // The lowest byte goes first, the reverse of valueText: 0000000a becomes 0a 00 00 00.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xff);
        return {REG_DWORD, data};
    }
    if (s.rfind("hex:", 0) == 0) return {REG_BINARY, parseHex(s.substr(4), line)};
    if (s.rfind("hex(", 0) == 0) {
        size_t close = s.find("):");
        // Without a closing "):" the type stays empty and fails the next check, so close is a real
        // position by the time the data after it is cut out.
        std::string type = close == std::string::npos ? "" : s.substr(4, close - 4);
        if (!hexDigits(type, 8)) bad(line, "bad value type");
        return {static_cast<uint32_t>(std::stoul(type, nullptr, 16)), parseHex(s.substr(close + 2), line)};
    }
    bad(line, "unknown value form");
}

// One line's work: a key to create (and make current) or a value to set in it.
struct Step {
    int line;
    bool key;
    std::string path;  // of the key
    std::string name;  // of the value
    RegValue value;
};

// Takes a line that starts with "[" and returns the path below the root:
// "[HKEY_LOCAL_MACHINE\Software\KIV]" gives "Software\KIV". The caller has checked the first
// character, so raw is never empty here.
std::string keyPath(const std::string& raw, int line) {
    if (raw.back() != ']') bad(line, "unterminated key name");
    std::string path = raw.substr(1, raw.size() - 2);
    // The root's name must end the path or be followed by a backslash; a longer name that merely
    // begins with it is refused.
    if (path.rfind(RootName, 0) != 0 || (path.size() > RootName.size() && path[RootName.size()] != '\\'))
        bad(line, "keys must lie under " + RootName);
    // For the root alone there is no backslash to skip, and the minimum keeps substr within the
    // string, giving an empty path.
    path = path.substr(std::min(path.size(), RootName.size() + 1));
    int depth = 0;
    for (size_t start = 0; start <= path.size();) {
        size_t end = std::min(path.find('\\', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (!part.empty()) {
            if (!IsUtf8(part)) bad(line, "the key name '" + ShowBytes(part) + "' is not UTF-8");
            if (!RegistryFile::validKeyName(part)) bad(line, "the key name '" + part + "' holds a line break or a zero byte");
            if (++depth > MaxKeyDepth) bad(line, "the key lies deeper than " + std::to_string(MaxKeyDepth) + " levels");
        }
        // After the last part, end is the path's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return path;
}

// Expects a line that is not empty, which parse() ensures. For "@" the name stays empty, the
// store's name for the unnamed value.
Step valueStep(const std::string& raw, int line) {
    Step step{line, false, {}, {}, {}};
    size_t pos = 0;
    if (raw[0] == '@') {
        pos = 1;
    } else if (raw[0] == '"') {
        step.name = unquote(raw, pos, line);
        if (!IsUtf8(step.name)) bad(line, "the value name '" + ShowBytes(step.name) + "' is not UTF-8");
        if (!RegistryFile::validValueName(step.name)) bad(line, "the value name '" + step.name + "' holds a zero byte");
    } else {
        bad(line, "expected a key or a value");
    }
    if (pos >= raw.size() || raw[pos] != '=') bad(line, "expected '='");
    step.value = parseValue(step.name, raw.substr(pos + 1), line);
    return step;
}

std::vector<Step> parse(std::istream& in) {
    std::vector<Step> steps;
    std::string raw;
    int line = 0;
    bool seenKey = false, seenHeader = false;
    while (std::getline(in, raw)) {
        ++line;
        // Errors name the line an entry starts on, even when its hex list runs over several.
        const int first = line;
        // getline removes only the line feed, so a file with CR LF endings leaves the carriage
        // return here.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A UTF-8 byte order mark would otherwise make the header comparison fail.
        if (line == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        // A hex list may go on over lines that end in "\".
        while (!raw.empty() && raw.back() == '\\' && raw.find("=hex") != std::string::npos) {
            raw.pop_back();
            std::string next;
            if (!std::getline(in, next)) break;
            ++line;
            if (!next.empty() && next.back() == '\r') next.pop_back();
            // The indent is dropped, so "=hex:01,\" followed by "  02" reads as "=hex:01,02". On a
            // blank line the search returns npos, and the minimum turns that into an empty
            // addition.
            raw += next.substr(std::min(next.find_first_not_of(" \t"), next.size()));
        }
        if (raw.empty() || raw[0] == ';') continue;
        // Blank lines and comments may come before the header, but the first other line must be
        // exactly REGEDIT4.
        if (!seenHeader) {
            if (raw != "REGEDIT4") bad(first, "the file does not start with REGEDIT4");
            seenHeader = true;
        } else if (raw[0] == '[') {
            steps.push_back({first, true, keyPath(raw, first), {}, {}});
            seenKey = true;
        } else {
            // This makes the first step always a key, which WriteRegedit relies on when it uses
            // its current key unchecked.
            if (!seenKey) bad(first, "a value before any key");
            steps.push_back(valueStep(raw, first));
        }
    }
    // Tested before the header, so that a failed read is not reported as a missing REGEDIT4.
    if (in.bad()) throw ERegistryException("The file could not be read");
    if (!seenHeader) bad(line, "the file does not start with REGEDIT4");
    return steps;
}

}  // namespace

void ExportRegedit(RegistryFile& file, const std::string& path, std::ostream& out) {
    RegistryFile::Session session(file);
    std::optional<RegKey> key = file.openKey(HKEY_LOCAL_MACHINE, path);
    if (!key) throw ERegistryException("Key not found: " + RootName + (path.empty() ? "" : "\\" + path));
    // Written only once the key is open, so a missing key leaves the stream untouched.
    out << "REGEDIT4\n\n";
    exportTree(file, *key, path, out);
}

// Stands outside the unnamed namespace because the header declares it.
struct RegeditSteps {
    std::vector<Step> steps;
};

// These are defined here because the unique_ptr needs the complete RegeditSteps to delete it.
RegeditText::RegeditText() = default;
RegeditText::RegeditText(RegeditText&&) noexcept = default;
RegeditText& RegeditText::operator=(RegeditText&&) noexcept = default;
RegeditText::~RegeditText() = default;

RegeditText ReadRegedit(std::istream& in) {
    RegeditText text;
    text.steps = std::make_unique<RegeditSteps>(RegeditSteps{parse(in)});
    return text;
}

void WriteRegedit(RegistryFile& file, const RegeditText& text) {
    RegistryFile::Transaction transaction(file);
    if (!transaction.active()) {
        // A problem the store can describe comes first; otherwise the message tells a busy store
        // from one that cannot be written.
        if (!file.problem().empty()) throw ERegistryException(file.problem());
        throw ERegistryException(file.busy() ? "The language store '" + file.path() + "' is busy"
                                             : "The language store '" + file.path() + "' cannot be written");
    }
    std::optional<RegKey> key;
    for (const Step& step : text.steps->steps) {
        if (step.key) {
            // The key stays current for the value steps that follow, until the next key step.
            key = file.createKey(HKEY_LOCAL_MACHINE, step.path);
            if (!key) throw ERegistryException("Failed to create key \\" + step.path);
        } else if (!file.setValue(*key, step.name, step.value.type, step.value.data)) {
            throw ERegistryException("Failed to set data for '" + step.name + "'");
        }
    }
    // Each throw above leaves before this commit, so a half-done import is not kept.
    if (!transaction.commit()) throw ERegistryException("Failed to write the import into '" + file.path() + "'");
}

}  // namespace kiv
