#pragma once

// Plain read-only access to one file of a table. The file is opened without any lock or
// write access, so several readers and the host program can hold it at the same time; its
// size is taken when it is opened and every read stays inside that size.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kobrenta::paradox {

class ReadOnlyFile {
public:
    // Throws kobrenta::Error naming the file when it cannot be opened.
    explicit ReadOnlyFile(const std::filesystem::path& path);
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }

    // Exactly `length` bytes from `offset`. Throws Damage when the range leaves the file
    // and kobrenta::Error when the system cannot read it (or the file has shrunk).
    std::string read(std::uint64_t offset, std::size_t length) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// `directory`/`name` when it exists, else the one entry of `directory` whose name equals
// `name` without regard to ASCII letter case (the first in name order when several do).
std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& directory,
                                                      const std::string& name);

} // namespace kobrenta::paradox
