#include "workflow/sendlock.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kobrenta {

SendLock::SendLock(std::filesystem::path file)
    : file_(std::move(file)) {}

SendLock::~SendLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SendLock::acquire() {
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        throw systemError(cp1250::fromUtf8("Nelze vytvořit soubor ") + shownPath(file_), errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw errorText("Odesílání už probíhá.");
    }
    fd_ = fd;
    depth_ = 1;
}

void SendLock::release() noexcept {
    if (depth_ > 0 && --depth_ == 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace kobrenta
