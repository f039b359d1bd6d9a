/*
 * Converts paths between the program's windows-1250 text and the UTF-8 the file system takes, and
 * makes small slash-based edits to path texts.
 */
#include "base/paths.h"

#include "base/cp1250.h"

#include <algorithm>

namespace kobrenta {

std::filesystem::path fsPath(std::string_view path) {
    return std::filesystem::path(cp1250::toUtf8(path));
}

std::string fromFsPath(const std::filesystem::path& path) {
    return cp1250::fromUtf8(path.string());
}

std::string asDirectory(std::string_view dir) {
    std::string result(dir);
    if (!result.empty() && result.back() != '/') {
        result += '/';
    }
    return result;
}

std::string withSlashes(std::string_view name) {
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string_view fileNamePart(std::string_view path) {
    const auto sep = path.find_last_of("\\/");
    // E.g. "a\b/c.txt" gives "c.txt"; a path that ends in a separator gives an empty name.
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

} // namespace kobrenta
