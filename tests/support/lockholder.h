#pragma once

// Another program's send on the same installation: a process that holds the send lock file
// (an exclusive flock) from its construction until it is destroyed; held() tells whether it
// took it.

#include <QProcess>
#include <QString>
#include <filesystem>

namespace kobrenta::test {

class ForeignSendLock {
public:
    explicit ForeignSendLock(const std::filesystem::path& lockFile) {
        process_.start("/usr/bin/python3",
                       {"-c",
                        "import fcntl,sys,time\nf=open(sys.argv[1],'w')\n"
                        "fcntl.flock(f,fcntl.LOCK_EX)\nprint('held',flush=True)\ntime.sleep(60)",
                        QString::fromStdString(lockFile.string())});
        held_ = process_.waitForReadyRead(10'000);
    }
    ~ForeignSendLock() {
        process_.kill();
        process_.waitForFinished();
    }
    ForeignSendLock(const ForeignSendLock&) = delete;
    ForeignSendLock& operator=(const ForeignSendLock&) = delete;

    // Whether the process has taken the lock.
    bool held() const { return held_; }

private:
    QProcess process_;
    bool held_ = false;
};

} // namespace kobrenta::test
