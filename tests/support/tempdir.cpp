/*
 * Creates a unique directory with mkdtemp and removes it, with all contents, on destruction.
 * write() places files below it.
 */
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kobrenta::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kobrenta-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer, so pattern then names the created directory.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restores owner permissions first so that remove_all can enter directories a test made
    // inaccessible. The error code keeps the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view bytes) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

} // namespace kobrenta::test
