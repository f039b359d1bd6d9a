#pragma once

// One send at a time per installation. Two programs started on the same installation (the
// window and a nightly batch send, or two windows) would otherwise write and pack the same
// working files at once. The lock is a file lock beside the working files; the system drops
// it when the process ends, so a crash never leaves it behind.

#include <filesystem>

namespace kobrenta {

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

} // namespace kobrenta
