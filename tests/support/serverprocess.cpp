/*
 * Runs a Python test server from the transfer test directory under /usr/bin/python3, learns its
 * port from the first line it prints, and kills it on finish() or destruction. The constructor
 * throws unless it reads a nonzero port, so port() and host() always describe a started server.
 * closedPort() gives a loopback port where no listener is.
 */
#include "tests/support/serverprocess.h"

#include <QString>
#include <QStringList>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kobrenta::test {

namespace {

constexpr int kStartTimeoutMs = 10'000;

QString scriptPath(const std::string& script) {
    return QString::fromStdString(std::string(KOBRENTA_TRANSFER_TEST_DIR) + "/" + script);
}

} // namespace

ServerProcess::ServerProcess(const std::string& script, const std::vector<std::string>& arguments) {
    QStringList list{scriptPath(script)};
    for (const auto& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3", list);
    // Waits until one whole line is buffered, or until ten seconds pass with no new output. After
    // a timeout, readLine() returns nothing and the parse below fails.
    while (!process_.canReadLine() && process_.waitForReadyRead(kStartTimeoutMs)) {
    }
    bool ok = false;
    port_ = static_cast<std::uint16_t>(process_.readLine().trimmed().toUInt(&ok));
    // A line that is not a number and a port of 0 both count as a failed start.
    if (!ok || port_ == 0) {
        throw std::runtime_error("test server " + script + " did not start");
    }
}

ServerProcess::~ServerProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

std::string ServerProcess::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ServerProcess::finish() {
    process_.kill();
    process_.waitForFinished();
    std::vector<std::string> lines;
    // The constructor has already consumed the port line, so only the later output remains. Empty
    // lines are dropped.
    const auto output = QString::fromLatin1(process_.readAllStandardOutput());
    for (const auto& line : output.split('\n', Qt::SkipEmptyParts)) {
        lines.push_back(line.trimmed().toStdString());
    }
    return lines;
}

std::uint16_t closedPort() {
    // Binding to port 0 lets the system choose a free loopback port. Closing the socket afterwards
    // leaves that port with no listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace kobrenta::test
