#pragma once

// A profile (INI) file read by the Windows rules: section and key names compare without
// regard to letter case, blanks around keys and values are ignored, the first occurrence
// of a key in its section wins, and lines starting with ";" are comments. Texts are
// windows-1250.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

class IniFile {
public:
    static IniFile parse(std::string_view text);
    // Nothing when the file cannot be opened; a byte-order mark at its start is skipped (as
    // Notepad saves it). Throws Error, as readFile does, when it is no regular file.
    static std::optional<IniFile> load(const std::filesystem::path& path);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const;
    bool hasSection(std::string_view section) const;

private:
    struct Entry {
        std::string section; // upper case
        std::string key;     // upper case
        std::string value;
    };
    std::vector<Entry> entries_;
    std::vector<std::string> sections_; // upper case
};

} // namespace kobrenta
