#include "feed/outputfile.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kobrenta {
namespace {

// A target the rename would silently replace although the dealer made it read-only, or could
// not replace at all. Checked by its permission bits, not access(), so it holds for root too.
int replaceBlocker(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    return (info.st_mode & 0222) == 0 ? EACCES : 0;
}

int openTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
    std::string pattern = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::fchmod(fd, 0644);
        temporary = pattern;
    }
    return fd;
}

} // namespace

OutputFile::OutputFile(const std::filesystem::path& path, Mode mode)
    : path_(path)
    , written_(path) {
    if (mode == Mode::Replace) {
        if (const int blocker = replaceBlocker(path)) {
            fail("Nelze zapsat soubor ", path, blocker);
        }
        fd_ = openTemporary(path, written_);
    } else {
        // Not truncated on opening but cut to its new length by commit(): a file that is emptied
        // and written again makes ext4 push it to the disk at once (auto_da_alloc), which costs
        // the embedded photos most of their time.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd_ < 0) {
        fail("Nelze vytvořit soubor ", path, errno);
    }
    buffer_.reserve(kBufferBytes);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        if (written_ != path_) {
            ::unlink(written_.c_str());
        }
    }
}

void OutputFile::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferBytes) {
        flush();
    }
    if (bytes.size() >= kBufferBytes) {
        writeOut(bytes);
    } else {
        buffer_.append(bytes);
    }
}

std::string_view OutputFile::append(std::size_t most,
                                    const std::function<void(std::string&)>& fill) {
    if (buffer_.size() + most > kBufferBytes) {
        flush();
    }
    const std::size_t start = buffer_.size();
    fill(buffer_);
    return std::string_view(buffer_).substr(start);
}

void OutputFile::commit() {
    flush();
    if (written_ == path_ && ::ftruncate(fd_, size_) != 0) {
        fail("Nelze zapsat do souboru ", path_, errno);
    }
    close();
    if (written_ != path_ && std::rename(written_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(written_.c_str());
        fail("Nelze zapsat soubor ", path_, error);
    }
}

void OutputFile::flush() {
    writeOut(buffer_);
    buffer_.clear();
}

void OutputFile::writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            fail("Nelze zapsat do souboru ", path_, count < 0 ? errno : ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
        size_ += count;
    }
}

void OutputFile::close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        if (written_ != path_) {
            ::unlink(written_.c_str());
        }
        fail("Nelze zapsat do souboru ", path_, error);
    }
}

void OutputFile::fail(const char* utf8What, const std::filesystem::path& path, int error) {
    throw writeError(cp1250::fromUtf8(utf8What), path, error);
}

} // namespace kobrenta
