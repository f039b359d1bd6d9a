#pragma once

// The stand-in ad server (tools/standin/adserver.py) for one test: FTP and HTTP on ports of
// 127.0.0.1 that the system chooses, serving a folder of the test's own.

#include <QProcess>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kobrenta::test {

class StandInServer {
public:
    // `root` holds accounts.txt (see the script); `options` go to the script as they are.
    explicit StandInServer(const std::filesystem::path& root,
                           const std::vector<std::string>& options = {});
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    std::string ftpHost() const { return "127.0.0.1:" + std::to_string(ftpPort_); }
    std::string httpHost() const { return "127.0.0.1:" + std::to_string(httpPort_); }

private:
    QProcess process_;
    std::uint16_t ftpPort_ = 0;
    std::uint16_t httpPort_ = 0;
};

} // namespace kobrenta::test
