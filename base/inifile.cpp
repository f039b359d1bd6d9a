/*
 * Reads profile text into two flat lists. Each key line becomes an entry tagged with its
 * upper-cased section and key, and each section header adds its upper-cased name to a separate
 * list. Lookups upper-case their arguments the same way and scan in file order, so the first
 * matching entry answers. A key line before any header belongs to the empty section name.
 */
#include "base/inifile.h"

#include "base/cp1250.h"
#include "base/textfile.h"

#include <algorithm>

namespace kobrenta {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // E.g. "  a b \t" gives "a b"; the blanks inside stay.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A value wholly enclosed in double quotes loses them, as Windows does.
std::string_view unquoted(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

} // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    std::string section;
    for (const auto& rawLine : splitLines(text)) {
        const std::string_view line = trimmed(rawLine);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const auto close = line.find(']');
            section = cp1250::toUpper(
                trimmed(line.substr(1, close == line.npos ? line.npos : close - 1)));
            ini.sections_.push_back(section);
            continue;
        }
        const auto equals = line.find('=');
        // A line that is neither a header nor a key line with "=" is skipped without complaint.
        if (equals == line.npos) {
            continue;
        }
        ini.entries_.push_back({section, cp1250::toUpper(trimmed(line.substr(0, equals))),
                                std::string(unquoted(trimmed(line.substr(equals + 1))))});
    }
    return ini;
}

std::optional<IniFile> IniFile::load(const std::filesystem::path& path) {
    const auto text = readText(path);
    if (!text) {
        return std::nullopt;
    }
    return parse(*text);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const std::string s = cp1250::toUpper(section);
    const std::string k = cp1250::toUpper(key);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.section == s && e.key == k; });
    if (it == entries_.end()) {
        return std::nullopt;
    }
    return it->value;
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view fallback) const {
    // The fallback is used only when the key is absent. A key that is present with an empty value
    // returns the empty text.
    return value(section, key).value_or(std::string(fallback));
}

bool IniFile::hasSection(std::string_view section) const {
    return std::find(sections_.begin(), sections_.end(), cp1250::toUpper(section)) !=
           sections_.end();
}

} // namespace kobrenta
