#pragma once

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace kobrenta::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // The directory as the program holds directories: a text ending in "/".
    std::string dir() const { return path_.string() + "/"; }

    // Writes `bytes` to a file below the directory, creating subdirectories.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace kobrenta::test
