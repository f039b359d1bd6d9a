#pragma once

// Text files of the program: windows-1250, one value per line. Reading takes CR LF, a lone
// LF and a lone CR each as the end of a line and takes every line whole, blanks included;
// writing ends every line with CR LF.

#include "base/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// The lines of a text file, where a line missing at the end reads as empty.
class TextLines {
public:
    TextLines() = default;
    explicit TextLines(std::vector<std::string> lines)
        : lines_(std::move(lines)) {}

    // Line `number`, counted from 1; empty when the file has fewer lines.
    const std::string& line(std::size_t number) const;
    std::size_t count() const { return lines_.size(); }
    const std::vector<std::string>& all() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Splits a text into lines. A line end right at the end of the text opens no further line.
std::vector<std::string> splitLines(std::string_view text);

// Joins lines, each followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

// Reads a whole file; nothing when it cannot be opened (missing, no permission). Only a
// regular file is read: a directory, a FIFO or a device in its place is an Error that names
// it, never a wait for data that will not come. A read error is an Error as well.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Reads a text file, as readFile does, without the UTF-8 byte-order mark that Windows
// editors put at its start.
std::optional<std::string> readText(const std::filesystem::path& path);

// Reads a text file into lines, as readText does; nothing when it cannot be opened.
std::optional<TextLines> readTextFile(const std::filesystem::path& path);

// The file cannot be created (its directory is missing or not writable): nothing was written.
class CannotCreateFile : public Error {
public:
    explicit CannotCreateFile(const Error& error)
        : Error(error) {}
};

// Who may read a file the program writes: whoever the umask lets, or its owner alone (a file
// that holds a password, from its first byte on).
enum class FileReaders { Anyone, OwnerOnly };

// Writes a whole file through a temporary file beside the target and a rename, so the target
// is either the old file or the whole new one. Throws CannotCreateFile, writing nothing, when
// the temporary file cannot be created, and Error when writing or the rename fails or the
// target is not a regular file (a full disk names itself: writeError); the target is then
// left as it was.
void writeFile(const std::filesystem::path& path, std::string_view bytes,
               FileReaders readers = FileReaders::Anyone);

// A file written piece by piece, as writeFile writes it whole: through a temporary file beside
// the target that commit() syncs and renames into place, so the target is either the old file
// or the whole new one. Throws as writeFile does; left without commit() (an error on the way),
// it removes the temporary file and the target stays as it was.
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& path,
                             FileReaders readers = FileReaders::Anyone);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    [[noreturn]] void fail(int error);

    std::filesystem::path path_;
    std::string temporary_;
    int fd_ = -1;
};

// Reads a text file line by line, splitting it as readTextFile does (a UTF-8 byte-order mark
// at its start dropped), without ever holding more of it than a piece and the line at hand.
class TextLineReader {
public:
    // Nothing is read yet; isOpen() is false when the file cannot be opened (missing, no
    // permission). Throws Error for a file that is not a regular file.
    explicit TextLineReader(const std::filesystem::path& path);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The next line into `line`; false after the last one. Throws Error when a read fails.
    bool next(std::string& line);
    // Starts again at the first line, of the file as it was opened.
    void rewind();

private:
    void fill();
    std::size_t lineBreakFrom(std::size_t from) const;
    std::size_t lineEnd();

    std::filesystem::path path_;
    int fd_ = -1;
    std::string buffer_;
    std::size_t start_ = 0;
    bool atEnd_ = false;
    bool first_ = true;
};

// Copies the rest of the open file `from` into the open file `to`: 0, or the error number of
// the call that failed (ENOSPC for a write that takes nothing). std::filesystem::copy_file
// reports a full disk as an I/O error, so the program copies with this.
int copyBytes(int from, int to);

// Writes lines, each followed by CR LF, as writeFile does.
void writeTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Whether `file` is a temporary file of writeFile whose process has ended (killed before its
// rename): nobody will finish or remove it.
bool isAbandonedTemporary(const std::filesystem::path& file);

// Whether the process `pid` has ended; a temporary file that carries the pid of its writer is
// abandoned when it has.
bool processEnded(long pid);

// The Error for `path` when it is there but is not a regular file (st_mode of its stat).
Error notARegularFile(const std::filesystem::path& path, unsigned mode);

} // namespace kobrenta
