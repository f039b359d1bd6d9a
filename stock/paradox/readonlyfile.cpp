#include "stock/paradox/readonlyfile.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"
#include "stock/paradox/damage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kobrenta::paradox {
namespace {

[[noreturn]] void throwSystemError(const std::filesystem::path& path, const char* what, int error) {
    throw systemError(cp1250::fromUtf8(what) + " " + shownPath(path), error);
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : path_(path) {
    // O_NONBLOCK: opening a FIFO put in place of a table waits for a writer otherwise.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        throwSystemError(path_, "Nelze otevřít soubor", errno);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        throwSystemError(path_, "Nelze otevřít soubor", error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw notARegularFile(path_, info.st_mode);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : path_(std::move(other.path_))
    , fd_(std::exchange(other.fd_, -1))
    , size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

std::string ReadOnlyFile::read(std::uint64_t offset, std::size_t length) const {
    if (offset > size_ || length > size_ - offset) {
        throw Damage("odkaz vede mimo soubor " + path_.filename().string());
    }
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throwSystemError(path_, "Nelze číst soubor", errno);
        }
        if (got == 0) {
            throw Error(cp1250::fromUtf8("Soubor " + path_.string() +
                                         " se během čtení zkrátil (zapisuje do něj jiný "
                                         "program?)."));
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& directory,
                                                      const std::string& name) {
    std::error_code error;
    const std::filesystem::path exact = directory / name;
    if (std::filesystem::exists(exact, error)) {
        return exact;
    }
    const std::string wanted = lowerAscii(name);
    std::vector<std::filesystem::path> matches;
    const std::filesystem::path where = directory.empty() ? "." : directory;
    for (std::filesystem::directory_iterator it(where, error), end; !error && it != end;
         it.increment(error)) {
        if (lowerAscii(it->path().filename().string()) == wanted) {
            matches.push_back(directory / it->path().filename());
        }
    }
    if (matches.empty()) {
        return std::nullopt;
    }
    return *std::min_element(matches.begin(), matches.end());
}

} // namespace kobrenta::paradox
