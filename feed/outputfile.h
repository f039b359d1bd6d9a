#pragma once

// A file the feed writes piece by piece through a buffer of its own, with the file errors in
// the program's words. A replacing file is written beside its target under a temporary name
// and renamed over it by commit(), so the target is either the old file or the whole new one;
// without commit() the temporary file is removed and the target stays as it was. An
// overwritten file is written over from its start and cut to its new length by commit().

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kobrenta {

class OutputFile {
public:
    enum class Mode { Replace, Overwrite };

    // Throws Error when the file cannot be created, and, for Replace, when a target that
    // exists is a directory or not writable.
    OutputFile(const std::filesystem::path& path, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // Writes what is buffered, closes the file and, for Replace, renames it over the target.
    void commit();

private:
    void flush();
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
