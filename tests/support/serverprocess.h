#pragma once

// Test servers on 127.0.0.1: a Python script of tests/transfer/ run as a child process, and a
// port where nobody listens.

#include <QProcess>
#include <cstdint>
#include <string>
#include <vector>

namespace kobrenta::test {

// A script that prints its port as the first line of its output; the process is killed when
// the object goes.
class ServerProcess {
public:
    // Starts /usr/bin/python3 with `script` (a file name in tests/transfer/) and `arguments`,
    // and waits for its port.
    ServerProcess(const std::string& script, const std::vector<std::string>& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    // "127.0.0.1:port", the host setting for this server.
    std::string host() const;
    // Stops the server and returns every line it printed after its port.
    std::vector<std::string> finish();

private:
    QProcess process_;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on: bound, then released.
std::uint16_t closedPort();

} // namespace kobrenta::test
