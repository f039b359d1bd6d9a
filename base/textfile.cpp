#include "base/textfile.h"

#include "base/cp1250.h"
#include "base/descriptor.h"
#include "base/error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace kobrenta {

const std::string& TextLines::line(std::size_t number) const {
    static const std::string empty;
    return number >= 1 && number <= lines_.size() ? lines_[number - 1] : empty;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') {
            ++pos;
            continue;
        }
        lines.emplace_back(text.substr(start, pos - start));
        pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        start = pos;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string readAll(const Descriptor& file, const std::filesystem::path& path) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) {
            return bytes;
        }
        if (got < 0 && errno != EINTR) {
            throw systemError(cp1250::fromUtf8("Nelze číst soubor ") + shownPath(path), errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
}

// Refuses to write in place of a directory, a FIFO or a device: the rename would replace it.
void requireRegularOrMissing(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw notARegularFile(path, info.st_mode);
    }
}

constexpr std::string_view kTemporaryTag = ".tmp";

// The temporary's name carries its writer's pid: another process's write in progress is then
// told apart from the leftover of a killed one.
std::string temporaryName(const std::filesystem::path& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    return path.string() + std::string(kTemporaryTag) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(attempt);
}

// A temporary file beside `path`, created new (the umask decides its permissions within
// those of `readers`).
std::pair<std::string, int> createTemporary(const std::filesystem::path& path,
                                            FileReaders readers) {
    const mode_t mode = readers == FileReaders::OwnerOnly ? 0600 : 0666;
    for (unsigned attempt = 0;; ++attempt) {
        std::string name = temporaryName(path, attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            return {std::move(name), fd};
        }
        if (errno != EEXIST || attempt == 100) {
            throw CannotCreateFile(
                writeError(cp1250::fromUtf8("Nelze vytvořit soubor "), path, errno));
        }
    }
}

// Writes every byte; a short write is carried on, so the file is never cut short unnoticed.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            errno = done == 0 ? ENOSPC : errno; // a write that takes nothing: the disk is full
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

} // namespace

Error notARegularFile(const std::filesystem::path& path, unsigned mode) {
    const char* what = S_ISDIR(mode)                    ? "je to adresář"
                       : S_ISFIFO(mode)                 ? "je to roura (FIFO)"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "je to zařízení"
                                                        : "je to zvláštní soubor";
    return Error(cp1250::fromUtf8("Soubor ") + shownPath(path) +
                 cp1250::fromUtf8(std::string(" nelze použít: ") + what + ", ne obyčejný soubor."));
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO waits for a writer otherwise.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw systemError(cp1250::fromUtf8("Nelze číst soubor ") + shownPath(path), errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw notARegularFile(path, info.st_mode);
    }
    return readAll(file, path);
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (bytes && std::string_view(*bytes).starts_with(kUtf8Bom)) {
        bytes->erase(0, kUtf8Bom.size());
    }
    return bytes;
}

std::optional<TextLines> readTextFile(const std::filesystem::path& path) {
    auto bytes = readText(path);
    if (!bytes) {
        return std::nullopt;
    }
    return TextLines(splitLines(*bytes));
}

void writeFile(const std::filesystem::path& path, std::string_view bytes, FileReaders readers) {
    FileReplacement file(path, readers);
    file.write(bytes);
    file.commit();
}

FileReplacement::FileReplacement(const std::filesystem::path& path, FileReaders readers)
    : path_(path) {
    requireRegularOrMissing(path);
    std::tie(temporary_, fd_) = createTemporary(path, readers);
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void FileReplacement::write(std::string_view bytes) {
    if (!writeAll(fd_, bytes)) {
        fail(errno);
    }
}

// Synced before the rename, so that a crash right after it leaves the whole file, not an
// empty one under the target's name.
void FileReplacement::commit() {
    int error = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        fail(error);
    }
    temporary_.clear();
}

void FileReplacement::fail(int error) {
    throw writeError(cp1250::fromUtf8("Nelze zapsat soubor "), path_, error);
}

TextLineReader::TextLineReader(const std::filesystem::path& path)
    : path_(path)
    , fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        throw systemError(cp1250::fromUtf8("Nelze číst soubor ") + shownPath(path), error);
    }
    if (fd_ >= 0 && !S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw notARegularFile(path, info.st_mode);
    }
}

TextLineReader::~TextLineReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void TextLineReader::rewind() {
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) != 0) {
        throw systemError(cp1250::fromUtf8("Nelze číst soubor ") + shownPath(path_), errno);
    }
    buffer_.clear();
    start_ = 0;
    atEnd_ = false;
    first_ = true;
}

// Reads the next piece behind what is left of the buffer; sets atEnd_ at the end of the file.
void TextLineReader::fill() {
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    buffer_.erase(0, start_);
    start_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    ssize_t got = -1;
    while (got < 0) {
        got = ::read(fd_, buffer_.data() + kept, kPiece);
        if (got < 0 && errno != EINTR) {
            throw systemError(cp1250::fromUtf8("Nelze číst soubor ") + shownPath(path_), errno);
        }
    }
    buffer_.resize(kept + static_cast<std::size_t>(got));
    if (std::exchange(first_, false) && std::string_view(buffer_).starts_with(kUtf8Bom)) {
        buffer_.erase(0, kUtf8Bom.size());
    }
    atEnd_ = got == 0;
}

// The first CR or LF at or after `from`, or npos. Two scans for one character (memchr
// underneath), for the LF that ends most lines and then for a CR before it, are much faster
// than a look at every byte, which find_first_of takes. (Only a text whose lines end in a
// lone CR pays for it, which this program neither writes nor reads in bulk.)
std::size_t TextLineReader::lineBreakFrom(std::size_t from) const {
    const std::string_view rest = std::string_view(buffer_).substr(from);
    const std::size_t lf = rest.find('\n');
    const std::size_t cr = rest.substr(0, lf).find('\r');
    const std::size_t found = cr != std::string_view::npos ? cr : lf;
    return found == std::string_view::npos ? std::string::npos : from + found;
}

// Where the CR or LF that ends the line at start_ stands, reading on as far as needed; npos
// when the file ends first.
std::size_t TextLineReader::lineEnd() {
    std::size_t from = start_;
    for (;;) {
        const std::size_t end = lineBreakFrom(from);
        // A CR last in the buffer may be the first half of a CR LF: the next piece decides.
        if (end != std::string::npos &&
            (buffer_[end] == '\n' || end + 1 < buffer_.size() || atEnd_)) {
            return end;
        }
        if (atEnd_) {
            return std::string::npos;
        }
        const std::size_t scanned = (end == std::string::npos ? buffer_.size() : end) - start_;
        fill();
        from = start_ + scanned;
    }
}

bool TextLineReader::next(std::string& line) {
    if (fd_ < 0) {
        return false;
    }
    const std::size_t end = lineEnd();
    if (end == std::string::npos) {
        // The last line has no line end; a text that ends with one opens no further line.
        const bool any = start_ < buffer_.size();
        line.assign(buffer_, start_);
        start_ = buffer_.size();
        return any;
    }
    line.assign(buffer_, start_, end - start_);
    const bool crLf = buffer_[end] == '\r' && end + 1 < buffer_.size() && buffer_[end + 1] == '\n';
    start_ = end + (crLf ? 2 : 1);
    return true;
}

int copyBytes(int from, int to) {
    std::vector<char> buffer(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0 && errno != EINTR) {
            return errno;
        }
        if (got > 0 && !writeAll(to, {buffer.data(), static_cast<std::size_t>(got)})) {
            return errno;
        }
    }
}

void writeTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    writeFile(path, joinLines(lines));
}

bool isAbandonedTemporary(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::size_t tag = name.rfind(kTemporaryTag);
    if (tag == std::string::npos || tag == 0) {
        return false;
    }
    // pid "-" counter "-" attempt, all digits
    const std::string_view rest = std::string_view(name).substr(tag + kTemporaryTag.size());
    if (rest.empty() || std::count(rest.begin(), rest.end(), '-') != 2 ||
        rest.find_first_not_of("0123456789-") != std::string_view::npos ||
        rest.find("--") != std::string_view::npos || rest.front() == '-' || rest.back() == '-') {
        return false;
    }
    long pid = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return processEnded(pid);
}

bool processEnded(long pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace kobrenta
