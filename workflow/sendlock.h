#pragma once

// One send at a time per installation. Two programs started on the same installation (the
// window and a nightly batch send, or two windows) would otherwise write and pack the same
// working files at once. The lock is a file lock beside the working files; the system drops
// it when the process ends, so a crash never leaves it behind.

#include <filesystem>
#include <functional>
#include <string_view>

namespace kobrenta {

// prg.lock in the program directory `programDir` (ends in "/").
std::filesystem::path sendLockFile(std::string_view programDir);

class SendLock {
public:
    explicit SendLock(std::filesystem::path file);
    ~SendLock();
    SendLock(const SendLock&) = delete;
    SendLock& operator=(const SendLock&) = delete;

    // Takes the lock, or throws Error "Odesílání už probíhá." when another process holds it.
    // Nested calls of the same holder (a second send started from the window while the first
    // waits) only count, so that one reaches the connect as the window expects.
    void acquire();
    void release() noexcept;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    int depth_ = 0;
};

// Holds a SendLock for a scope.
class SendLockGuard {
public:
    explicit SendLockGuard(SendLock& lock)
        : lock_(lock) {
        lock_.acquire();
    }
    ~SendLockGuard() { lock_.release(); }
    SendLockGuard(const SendLockGuard&) = delete;
    SendLockGuard& operator=(const SendLockGuard&) = delete;

private:
    SendLock& lock_;
};

// Holds the send lock for a step that must not run beside a send: a load, the feed, the
// preview and the start's clean-up write the table and the working files that a send reads
// and packs. Steps share the lock with each other (the dealer's program may start two loads
// at once) but not with a send: taking it throws Error "Odesílání už probíhá." while a send
// holds it, and a send cannot start while a step holds it. Within one process too: the
// window's own send excludes its buttons' steps.
//
// The steps also share a lock of their own, on the program directory itself, which a step
// holds alone for its clean-up. Only that short clean-up ever holds it alone, so a step waits
// for it rather than refusing.
class StepLock {
public:
    explicit StepLock(std::string_view programDir);
    ~StepLock();
    StepLock(const StepLock&) = delete;
    StepLock& operator=(const StepLock&) = delete;

    // Runs `work` when no other step holds the lock (a send cannot: this step holds it), and
    // returns whether it ran; the lock is shared again afterwards. `work` must not throw.
    bool runAlone(const std::function<void()>& work);

private:
    int sendFd_;
    int stepsFd_; // -1 when the directory cannot be opened: the step then never cleans up
};

} // namespace kobrenta
