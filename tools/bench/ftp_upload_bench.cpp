// Uploads one file with the program's FTP connection and prints the seconds it took, from
// the connect to the closed connection. Driven by ftp_upload.sh, which compares it with curl.
//
//   ftp_upload_bench HOST:PORT USER PASSWORD FILE REMOTE-NAME [active]

#include "transfer/ftpconnection.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// Stands in for the progress panel: as cheap as the real one should be.
struct CountingObserver : kobrenta::TransferObserver {
    void transferBegins(kobrenta::TransferDirection, std::int64_t size) override { total = size; }
    void blockDone(kobrenta::TransferDirection, std::int64_t bytes) override { done = bytes; }
    std::int64_t total = 0;
    std::int64_t done = 0;
};

// Stands in for the window's event processing: counts its turns, never stops.
struct CountingIdle : kobrenta::Idle {
    void idle() override { ++calls; }
    bool stopRequested() override { return false; }
    long calls = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s HOST:PORT USER PASSWORD FILE REMOTE-NAME [active]\n",
                     argv[0]);
        return 2;
    }
    const bool passive = argc < 7 || std::string(argv[6]) != "active";
    kobrenta::FtpConnection connection;
    CountingObserver observer;
    CountingIdle idle;
    connection.setObserver(&observer);
    connection.setIdle(&idle);
    try {
        const auto start = std::chrono::steady_clock::now();
        connection.connect({argv[1], argv[2], argv[3], passive});
        connection.store(argv[4], argv[5]);
        connection.disconnect();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("%.3f\n", seconds.count());
        std::fprintf(stderr, "%lld of %lld bytes, %ld idle calls\n",
                     static_cast<long long>(observer.done), static_cast<long long>(observer.total),
                     idle.calls);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "upload failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
