/*
 * Builds the working file paths of a send from the program directory and the lowercased client
 * name, formats a byte count for the question, and reads sizes of and copies regular files through
 * raw descriptors. RegularFile opens read-only without blocking and refuses anything fstat does
 * not report as a regular file. Because of that, regularFileSize and copyRegularFile fail with an
 * Error naming the file instead of reading a FIFO, directory or device. copyRegularFile writes
 * into a target that openCopyTarget creates or truncates and checks the same way, and reports the
 * first failure of copying or closing.
 */
#include "workflow/sendfiles.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/textfile.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kobrenta {
namespace {

constexpr std::int64_t kMegabyte = 1048576;
constexpr std::int64_t kKilobyte = 1024;

// Error 0 means the file opened but is not a regular file; any nonzero errno is reported as a
// system error naming the file.
[[noreturn]] void refuseFile(const std::filesystem::path& file, int error) {
    if (error == 0) {
        throw Error(cp1250::fromUtf8("Soubor ") + shownPath(file) +
                    cp1250::fromUtf8(" není obyčejný soubor."));
    }
    throw systemError(cp1250::fromUtf8("Nelze otevřít soubor ") + shownPath(file), error);
}

// An open descriptor of a regular file. O_NONBLOCK keeps a FIFO in the file's place from
// blocking the open; fstat then refuses it.
class RegularFile {
public:
    explicit RegularFile(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) {
            refuseFile(file, errno);
        }
        if (::fstat(fd_, &info_) != 0 || !S_ISREG(info_.st_mode)) {
            // A directory gets EISDIR's system text; any other kind of file gets the "not a
            // regular file" message.
            const int error = S_ISDIR(info_.st_mode) ? EISDIR : 0;
            ::close(fd_);
            refuseFile(file, error);
        }
    }
    ~RegularFile() { ::close(fd_); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::int64_t size() const { return info_.st_size; }
    int descriptor() const { return fd_; }

private:
    int fd_;
    struct stat info_ {};
};

Error copyError(const std::filesystem::path& source, const std::filesystem::path& target,
                int error) {
    return writeError(cp1250::fromUtf8("Soubor ") + shownPath(source) +
                          cp1250::fromUtf8(" nelze zkopírovat do "),
                      target, error);
}

// The copy's target, created or emptied. O_NONBLOCK: a FIFO in its place must not hold the
// send; fstat then refuses it, as anything else that is no regular file.
int openCopyTarget(const std::filesystem::path& source, const std::filesystem::path& target) {
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw copyError(source, target, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw notARegularFile(target, info.st_mode);
    }
    return fd;
}

} // namespace

SendFiles SendFiles::in(std::string_view programDir, std::string_view clientName) {
    // The lowercased name gives both the local copy and the remote name, so "Novak" becomes
    // novak.xml here and novak.zip on the server.
    const std::string client = cp1250::toLower(clientName);
    const std::string dir(programDir);
    return {fsPath(dir + "prg.ddd"), fsPath(dir + client + ".xml"), fsPath(dir + "prg.zip"),
            client + ".zip"};
}

std::string sizeText(std::int64_t bytes, char decimalPoint) {
    // Rounded to tenths before splitting: 1572864 bytes gives tenths 15 and "1.5 MB", and 1048576
    // gives "1.0 MB". Below that, 1048575 bytes rounds to "1024 kB".
    if (bytes >= kMegabyte) {
        const auto tenths = std::llround(static_cast<double>(bytes) * 10 / kMegabyte);
        return std::to_string(tenths / 10) + decimalPoint + std::to_string(tenths % 10) + " MB";
    }
    return std::to_string(std::llround(static_cast<double>(bytes) / kKilobyte)) + " kB";
}

std::int64_t regularFileSize(const std::filesystem::path& file) {
    return RegularFile(file).size();
}

void copyRegularFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    const RegularFile input(source);
    const int output = openCopyTarget(source, target);
    int error = copyBytes(input.descriptor(), output);
    // The output is closed even after a failed copy. A close error counts only when the copy
    // itself succeeded, so the first error is the one reported.
    if (::close(output) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        throw copyError(source, target, error);
    }
}

} // namespace kobrenta
