#pragma once

// Paths inside the program are windows-1250 texts, like every other text: they travel into
// the interchange file, the export table and the feed. The file system takes UTF-8 names;
// these two functions convert where a path meets it.

#include <filesystem>
#include <string>
#include <string_view>

namespace kobrenta {

std::filesystem::path fsPath(std::string_view path);
std::string fromFsPath(const std::filesystem::path& path);

// A directory value ends in "/"; appends one when missing (an empty value stays empty, the
// current directory).
std::string asDirectory(std::string_view dir);

// A relative name read from a file: its backslashes become slashes.
std::string withSlashes(std::string_view name);

// The file-name part of a path: what follows the last "\" or "/".
std::string_view fileNamePart(std::string_view path);

} // namespace kobrenta
