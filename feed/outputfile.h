#pragma once

// A file the feed writes piece by piece through a buffer of its own, with the file errors in
// the program's words. A replacing file is written beside its target under a temporary name
// and renamed over it by commit(), so the target is either the old file or the whole new one;
// without commit() the temporary file is removed and the target stays as it was. An
// overwritten file is written over from its start and cut to its new length by commit().

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kobrenta {

class OutputFile {
public:
    // The buffer: large, so that a feed of hundreds of megabytes goes out in few writes.
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

    enum class Mode { Replace, Overwrite };

    // Throws Error when the file cannot be created, and, for Replace, when a target that
    // exists is a directory or not writable.
    OutputFile(const std::filesystem::path& path, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // Lets `fill` append at most `most` bytes (less than kBufferBytes) to the file's buffer in
    // place, and returns them, valid until the next write: a large text is then made where it
    // goes out, never copied there.
    std::string_view append(std::size_t most, const std::function<void(std::string&)>& fill);
    // Writes what is buffered.
    void flush();
    // Writes what is buffered, closes the file and, for Replace, renames it over the target.
    void commit();

private:
    void writeOut(std::string_view bytes);
    void close();
    [[noreturn]] void fail(const char* utf8What, const std::filesystem::path& path, int error);

    std::filesystem::path path_;
    std::filesystem::path written_; // the temporary file for Replace, else path_
    int fd_ = -1;
    std::string buffer_;
    off_t size_ = 0; // bytes written so far
};

} // namespace kobrenta
