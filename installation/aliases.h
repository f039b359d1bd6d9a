#pragma once

// Database aliases: the file aliases.ini in the program directory holds a section per alias
// (BAZAR for the export table, BAZAR1 to BAZAR4 for the stock databases) with a PATH= key,
// the alias's directory, and an optional CODEPAGE= key that overrides the code page the
// tables' headers declare.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kobrenta {

class IniFile;

struct Alias {
    std::string directory;       // ends in "/"
    std::optional<int> codePage; // CODEPAGE=, when given
};

class Aliases {
public:
    static constexpr std::string_view kFileName = "aliases.ini";

    // Reads <programDir>aliases.ini; no file means no aliases. A relative PATH is taken
    // relative to the program directory. Throws Error on a CODEPAGE= that is no number.
    static Aliases load(const std::string& programDir);
    static Aliases fromIni(const IniFile& ini, const std::string& programDir);

    // The alias of that name (letter case ignored); nothing when it is not defined or has
    // no PATH.
    std::optional<Alias> find(std::string_view name) const;

private:
    std::map<std::string, Alias> aliases_; // by upper-case name
};

} // namespace kobrenta
