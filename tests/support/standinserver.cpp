#include "tests/support/standinserver.h"

#include <QStringList>
#include <stdexcept>

namespace kobrenta::test {

StandInServer::StandInServer(const std::filesystem::path& root,
                             const std::vector<std::string>& options) {
    QStringList arguments{KOBRENTA_STANDIN_SCRIPT,
                          QString::fromStdString(root.string()),
                          "--ftp-port",
                          "0",
                          "--http-port",
                          "0"};
    for (const std::string& option : options) {
        arguments << QString::fromStdString(option);
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3", arguments);
    while (!process_.canReadLine() && process_.waitForReadyRead(10'000)) {
    }
    // The line must have four space-separated fields, the first being "ftp". For example, "ftp
    // 40211 http 40212\n" gives 40211 and 40212. Trimming the last field drops the newline.
    const QStringList ready = QString::fromLatin1(process_.readLine()).split(' ');
    if (ready.size() != 4 || ready[0] != "ftp") {
        throw std::runtime_error("the stand-in ad server did not start");
    }
    ftpPort_ = static_cast<std::uint16_t>(ready[1].toUInt());
    httpPort_ = static_cast<std::uint16_t>(ready[3].trimmed().toUInt());
}

StandInServer::~StandInServer() {
    process_.kill();
    process_.waitForFinished();
}

} // namespace kobrenta::test
