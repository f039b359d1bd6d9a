#pragma once

// A local file that the upload or the packer reads. It is opened without waiting and taken
// only when it is a regular file: a FIFO, a device or a directory in its place fails at once,
// naming it, instead of blocking the program in open() or feeding it endless bytes. Failures
// throw Error with the path and the system's reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kobrenta {

class LocalFile {
public:
    explicit LocalFile(const std::filesystem::path& path);
    ~LocalFile();
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    // The size when the file was opened.
    std::uint64_t size() const { return size_; }
    // Reads on from the current position: the count read, 0 at the end of the file.
    std::size_t read(char* data, std::size_t size);
    // Reads at `offset` until `size` bytes are read or the file ends: the count read.
    std::size_t readAt(std::uint64_t offset, char* data, std::size_t size) const;
    // Hands the descriptor over; the object no longer closes it.
    int release();

private:
    [[noreturn]] void failRead(int error) const;

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace kobrenta
