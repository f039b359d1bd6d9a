#pragma once

// A copy that never takes a name already there: for folders the program shares with files
// that are not its own.

#include <filesystem>
#include <functional>
#include <string>

namespace kobrenta {

// Copies the regular file `source` into `folder` under the first of the names `name(0)`,
// `name(1)`, ... that nothing there holds yet, and returns its path. The copy is written to a
// temporary file (`temporaryPrefix(name(0))` and more), synced and then renamed, so under its
// name it is whole or not there at all; no file of the folder is ever replaced. Throws Error
// naming the file; the temporary file is then gone.
std::filesystem::path copyToNewFile(const std::filesystem::path& source,
                                    const std::filesystem::path& folder,
                                    const std::function<std::string(unsigned attempt)>& name);

// How the temporary files of copyToNewFile begin, so that leftovers of a killed run can be
// told from any other file: "." + the first name + ".tmp".
std::string temporaryPrefix(const std::string& firstName);

} // namespace kobrenta
