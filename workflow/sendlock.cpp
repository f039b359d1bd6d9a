#include "workflow/sendlock.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kobrenta {
namespace {

// The lock file opened and locked with `operation` (LOCK_EX or LOCK_SH); Error "Odesílání už
// probíhá." when the lock is taken in a way that excludes it.
int lockedFile(const std::filesystem::path& file, int operation) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        throw systemError(cp1250::fromUtf8("Nelze vytvořit soubor ") + shownPath(file), errno);
    }
    if (::flock(fd, operation | LOCK_NB) != 0) {
        ::close(fd);
        throw errorText("Odesílání už probíhá.");
    }
    return fd;
}

} // namespace

std::filesystem::path sendLockFile(std::string_view programDir) {
    return fsPath(std::string(programDir) + "prg.lock");
}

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
    fd_ = lockedFile(file_, LOCK_EX);
    depth_ = 1;
}

void SendLock::release() noexcept {
    if (depth_ > 0 && --depth_ == 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

StepLock::StepLock(std::string_view programDir)
    : sendFd_(lockedFile(sendLockFile(programDir), LOCK_SH))
    , stepsFd_(
          ::open(fsPath(std::string(programDir)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (stepsFd_ >= 0) {
        ::flock(stepsFd_, LOCK_SH);
    }
}

StepLock::~StepLock() {
    if (stepsFd_ >= 0) {
        ::close(stepsFd_);
    }
    ::close(sendFd_);
}

// A failed conversion drops the shared lock too (flock converts by unlocking first), so it is
// taken again in any case; waiting for it is waiting for another step's clean-up.
bool StepLock::runAlone(const std::function<void()>& work) {
    const bool alone = stepsFd_ >= 0 && ::flock(stepsFd_, LOCK_EX | LOCK_NB) == 0;
    if (alone) {
        work();
    }
    if (stepsFd_ >= 0) {
        ::flock(stepsFd_, LOCK_SH);
    }
    return alone;
}

} // namespace kobrenta
