/*
 * Reads aliases.ini into a map keyed by the fixed upper-case section names. load() gives no
 * aliases when the file cannot be loaded. fromIni turns each section's PATH into a directory and
 * checks CODEPAGE, and find() upper-cases the name it is asked for, so lookups ignore letter case.
 */
#include "installation/aliases.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/inifile.h"
#include "base/paths.h"

#include <charconv>

namespace kobrenta {
namespace {

// Only these sections are read; any other section of the file is ignored.
constexpr std::string_view kAliasNames[] = {"BAZAR", "BAZAR1", "BAZAR2", "BAZAR3", "BAZAR4"};

std::optional<int> parseCodePage(std::string_view alias, const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    // The whole text must be a positive decimal number: "1250" passes, while "1250x", "0", "-5"
    // and " 1250" throw.
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value <= 0) {
        throw Error(cp1250::fromUtf8("V souboru aliases.ini má alias ") + std::string(alias) +
                    cp1250::fromUtf8(" neplatnou kódovou stránku CODEPAGE=") + *text + ".");
    }
    return value;
}

std::string resolveDirectory(const std::string& path, const std::string& programDir) {
    const std::string dir = asDirectory(withSlashes(path));
    // A path beginning with "/" is absolute; any other is put after programDir.
    return dir.front() == '/' ? dir : programDir + dir;
}

} // namespace

Aliases Aliases::load(const std::string& programDir) {
    const auto ini = IniFile::load(fsPath(programDir + std::string(kFileName)));
    return ini ? fromIni(*ini, programDir) : Aliases{};
}

Aliases Aliases::fromIni(const IniFile& ini, const std::string& programDir) {
    Aliases result;
    for (const auto name : kAliasNames) {
        const auto path = ini.value(name, "PATH");
        // An alias without a PATH, or with an empty one, is left out, so find() reports it as
        // undefined.
        if (!path || path->empty()) {
            continue;
        }
        result.aliases_[std::string(name)] = {resolveDirectory(*path, programDir),
                                              parseCodePage(name, ini.value(name, "CODEPAGE"))};
    }
    return result;
}

std::optional<Alias> Aliases::find(std::string_view name) const {
    const auto it = aliases_.find(cp1250::toUpper(name));
    if (it == aliases_.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace kobrenta
