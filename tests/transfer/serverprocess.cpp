/*
 * Runs a Python test server script from the transfer test directory, takes the port it prints as
 * its first line of output, and kills it when finish() is called or the object is destroyed.
 * finish() then returns the output left after that first line.
 */
#include "serverprocess.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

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
    // Forwarding stderr lets the server's own errors appear in the test log, while stdout stays
    // free for the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3", list);
    // Waits until a whole line is ready, or until a wait times out or the process ends.
    while (!process_.canReadLine() && process_.waitForReadyRead(kStartTimeoutMs)) {
    }
    bool ok = false;
    // A server that failed to start leaves an empty or non-numeric line, so toUInt fails or gives
    // 0; both cases throw.
    port_ = static_cast<std::uint16_t>(process_.readLine().trimmed().toUInt(&ok));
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
    // Latin-1 decoding maps each byte to one character, so any output splits into lines without a
    // decoding error.
    const auto output = QString::fromLatin1(process_.readAllStandardOutput());
    for (const auto& line : output.split('\n', Qt::SkipEmptyParts)) {
        lines.push_back(line.trimmed().toStdString());
    }
    return lines;
}

} // namespace kobrenta::test
