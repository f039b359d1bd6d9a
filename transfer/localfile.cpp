/*
 * Wraps a read-only POSIX descriptor. The constructor opens the file without blocking, uses fstat
 * to accept only a regular file and records its size, and closes the descriptor again if that
 * check throws. read moves on from the file position, while readAt uses pread and leaves the
 * position alone. Both retry on EINTR and throw a system error naming the path on any other
 * failure. release gives up ownership, so the destructor then leaves the descriptor open.
 */
#include "transfer/localfile.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kobrenta {

namespace {

std::string openingOf(const std::filesystem::path& path) {
    return cp1250::fromUtf8("Nelze otevřít soubor ") + shownPath(path);
}

// Throws unless the open descriptor is a regular file; returns its size.
std::uint64_t regularFileSize(int fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw systemError(openingOf(path), errno);
    }
    // A directory gets EISDIR so that its message carries the system's reason; FIFOs, devices and
    // sockets get a text of their own.
    if (S_ISDIR(info.st_mode)) {
        throw systemError(openingOf(path), EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error(openingOf(path) + cp1250::fromUtf8(": není to obyčejný soubor."));
    }
    return static_cast<std::uint64_t>(info.st_size);
}

} // namespace

LocalFile::LocalFile(const std::filesystem::path& path)
    : path_(path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        throw systemError(openingOf(path), errno);
    }
    // A constructor that throws runs no destructor, so the descriptor is closed here before the
    // failure is passed on.
    try {
        size_ = regularFileSize(fd_, path);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

LocalFile::~LocalFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::size_t LocalFile::read(char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, data, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            failRead(errno);
        }
    }
}

std::size_t LocalFile::readAt(std::uint64_t offset, char* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failRead(errno);
        }
        // At the end of the file the short count is returned. For a 100-byte file, readAt(90,
        // data, 20) returns 10.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

int LocalFile::release() {
    return std::exchange(fd_, -1);
}

void LocalFile::failRead(int error) const {
    throw systemError(cp1250::fromUtf8("Nelze přečíst soubor ") + shownPath(path_), error);
}

} // namespace kobrenta
