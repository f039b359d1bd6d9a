// A whole send of the feed benchmark's 300 marked vehicles (six embedded photos of 300 kB
// each) to the stand-in ad server on 127.0.0.1, step by step: the feed, the pack, the upload
// and the import call; the upload against `curl -T` of the same archive in the same run.
// The stock load before it is measured by extraction_bench.
//
// Usage: send_bench [rounds]   (default 3; needs about 2 GB in the temporary directory)

#include "feed/feedwriter.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tools/bench/markedstock.h"
#include "transfer/ftpconnection.h"
#include "transfer/httpclient.h"
#include "transfer/zippacker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kobrenta;

namespace {

double seconds(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The stand-in ad server on ports the system chooses; ends with the bench, by its own process
// id, so a server that another program started is never touched.
struct StandIn {
    explicit StandIn(const fs::path& root) {
        int out[2];
        if (::pipe(out) != 0)
            fail();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/usr/bin/python3", "python3", KOBRENTA_STANDIN_SCRIPT, root.c_str(),
                    "--ftp-port", "0", "--http-port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        ports = ::fdopen(out[0], "r");
        if (pid < 0 || !ports || std::fscanf(ports, "ftp %d http %d", &ftpPort, &httpPort) != 2)
            fail();
    }
    ~StandIn() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::fclose(ports);
    }
    [[noreturn]] static void fail() {
        std::fprintf(stderr, "the stand-in ad server did not start\n");
        std::exit(1);
    }
    pid_t pid = -1;
    std::FILE* ports = nullptr;
    int ftpPort = 0;
    int httpPort = 0;
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    std::string pattern = (fs::temp_directory_path() / "send-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path program = dir / "PRG";
    bench::writePhotos(dir, 300 * bench::kPhotosPerVehicle);
    bench::writeTable(program, dir, 300, 300 * bench::kPhotosPerVehicle);
    fs::create_directories(dir / "server");
    std::system(
        ("printf 'dealer\\tsecret\\tupload\\n' > '" + (dir / "server/accounts.txt").string() + "'")
            .c_str());
    StandIn server(dir / "server");
    const std::string ftpHost = "127.0.0.1:" + std::to_string(server.ftpPort);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.httpPort) +
                            "/import/melvaron.php?file=bench.zip";

    std::map<std::string, std::vector<double>> steps;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(program / "prg.zip");
        steps["feed"].push_back(seconds([&] { bench::writeFeedIn(program); }));
        fs::copy_file(program / "prg.ddd", program / "bench.xml",
                      fs::copy_options::overwrite_existing);
        ZipPacker packer;
        steps["pack"].push_back(seconds([&] {
            if (packer.pack(program / "bench.xml", program / "prg.zip").result !=
                PackResult::Packed) {
                std::exit(1);
            }
        }));
        FtpConnection ftp;
        steps["upload"].push_back(seconds([&] {
            ftp.connect({ftpHost, "dealer", "secret", true});
            ftp.store(program / "prg.zip", "bench.zip");
            ftp.disconnect();
        }));
        steps["import"].push_back(seconds([&] {
            std::printf("import status %ld\n", httpGet(url, std::chrono::minutes(5)).status);
        }));
        const std::string curl = "curl -s -T '" + (program / "prg.zip").string() +
                                 "' ftp://dealer:secret@" + ftpHost + "/curl.zip";
        steps["curl -T"].push_back(seconds([&] { std::system(curl.c_str()); }));
        std::printf(
            "round %d: feed %.2f s, pack %.2f s, upload %.2f s, import %.2f s, curl %.2f s\n",
            round + 1, steps["feed"].back(), steps["pack"].back(), steps["upload"].back(),
            steps["import"].back(), steps["curl -T"].back());
    }
    std::printf("prg.ddd %.0f MB, prg.zip %.0f MB\n",
                static_cast<double>(fs::file_size(program / "prg.ddd")) / 1e6,
                static_cast<double>(fs::file_size(program / "prg.zip")) / 1e6);
    std::string slowest;
    for (const auto& [name, times] : steps) {
        std::printf("%-8s median %.3f s\n", name.c_str(), median(times));
        if (name != "curl -T" && (slowest.empty() || median(times) > median(steps[slowest]))) {
            slowest = name;
        }
    }
    std::printf("slowest step: %s; upload / curl -T = %.2f (target at most 1.2)\n", slowest.c_str(),
                median(steps["upload"]) / median(steps["curl -T"]));
    fs::remove_all(dir);
    return 0;
}
