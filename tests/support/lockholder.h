#pragma once

// Another program's send on the same installation: a process that holds the send lock file
// (an exclusive flock) from its construction until it is destroyed.

#include <QProcess>
#include <QString>
#include <filesystem>
#include <gtest/gtest.h>

namespace kobrenta::test {

class ForeignSendLock {
public:
    explicit ForeignSendLock(const std::filesystem::path& lockFile) {
        process_.start("/usr/bin/python3",
                       {"-c",
                        "import fcntl,sys,time\nf=open(sys.argv[1],'w')\n"
                        "fcntl.flock(f,fcntl.LOCK_EX)\nprint('held',flush=True)\ntime.sleep(60)",
                        QString::fromStdString(lockFile.string())});
        EXPECT_TRUE(process_.waitForReadyRead(10'000)) << "the lock holder did not start";
    }
    ~ForeignSendLock() {
        process_.kill();
        process_.waitForFinished();
    }
    ForeignSendLock(const ForeignSendLock&) = delete;
    ForeignSendLock& operator=(const ForeignSendLock&) = delete;

private:
    QProcess process_;
};

} // namespace kobrenta::test
