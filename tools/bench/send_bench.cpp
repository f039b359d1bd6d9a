// A whole send of the feed benchmark's 300 marked vehicles (six embedded photos of 300 kB
// each) to the stand-in ad server on 127.0.0.1, step by step: the feed, the pack, the upload
// and the import call; each step against the plain tool doing the same work on the same bytes
// in the same run: `base64 -w 76` of the photos for the feed, `zip -9` of the feed for the pack
// and `curl -T` of the archive for the upload. The stock load before it is measured by
// extraction_bench. Every step starts on a settled disk (see settle()).
//
// Usage: send_bench [rounds]   (default 3; needs about 3 GB in the temporary directory)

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

// A peer tool's run; a failed one would make its time meaningless.
void runPeer(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Before each timed step, ours or a peer's: its output of the last round removed and every
// dirty page written, so that no step pays for freeing or writing back another's 700 MB.
void settle(const std::vector<fs::path>& outputs) {
    for (const fs::path& output : outputs) {
        fs::remove(output);
    }
    ::sync();
}

using Steps = std::map<std::string, std::vector<double>>;

// Where a round works: the bench's folder, the program's folder in it, the stand-in's
// addresses.
struct Setup {
    fs::path dir;
    fs::path program;
    std::string ftpHost;
    std::string importUrl;
};

// The program's own steps of a send, each timed into `steps`.
void timeOurSteps(const Setup& at, Steps& steps) {
    settle({at.program / "prg.ddd"});
    steps["feed"].push_back(seconds([&] { bench::writeFeedIn(at.program); }));
    fs::copy_file(at.program / "prg.ddd", at.program / "bench.xml",
                  fs::copy_options::overwrite_existing);
    settle({at.program / "prg.zip"});
    ZipPacker packer;
    steps["pack"].push_back(seconds([&] {
        if (packer.pack(at.program / "bench.xml", at.program / "prg.zip").result !=
            PackResult::Packed) {
            std::exit(1);
        }
    }));
    settle({});
    FtpConnection ftp;
    steps["upload"].push_back(seconds([&] {
        ftp.connect({at.ftpHost, "dealer", "secret", true});
        ftp.store(at.program / "prg.zip", "bench.zip");
        ftp.disconnect();
    }));
    steps["import"].push_back(seconds([&] {
        std::printf("import status %ld\n", httpGet(at.importUrl, std::chrono::minutes(5)).status);
    }));
}

// The plain tools on the same bytes, each timed into `steps`.
void timePeers(const Setup& at, Steps& steps) {
    const std::string curl = "curl -s -T '" + (at.program / "prg.zip").string() +
                             "' ftp://dealer:secret@" + at.ftpHost + "/curl.zip";
    settle({});
    steps["curl -T"].push_back(seconds([&] { runPeer(curl); }));
    settle({at.dir / "all.b64"});
    steps["base64"].push_back(seconds([&] {
        runPeer("base64 -w 76 '" + (at.dir / "all.bin").string() + "' > '" +
                (at.dir / "all.b64").string() + "'");
    }));
    settle({at.dir / "peer.zip"});
    steps["zip -9"].push_back(seconds([&] {
        runPeer("cd '" + at.program.string() + "' && zip -q -9 '" + (at.dir / "peer.zip").string() +
                "' bench.xml");
    }));
}

void report(const Setup& at, Steps& steps) {
    std::printf("prg.ddd %.0f MB, prg.zip %.0f MB\n",
                static_cast<double>(fs::file_size(at.program / "prg.ddd")) / 1e6,
                static_cast<double>(fs::file_size(at.program / "prg.zip")) / 1e6);
    for (const auto& [name, times] : steps) {
        std::printf("%-8s median %.3f s\n", name.c_str(), median(times));
    }
    const auto m = [&](const char* step) { return median(steps[step]); };
    std::printf("feed / base64 = %.2f, pack / zip -9 = %.2f, upload / curl -T = %.2f (target at "
                "most 1.2)\n",
                m("feed") / m("base64"), m("pack") / m("zip -9"), m("upload") / m("curl -T"));
    const double ours = m("feed") + m("pack") + m("upload");
    const double peers = m("base64") + m("zip -9") + m("curl -T");
    std::printf("feed + pack + upload %.2f s against base64 + zip -9 + curl -T %.2f s: %.2f\n",
                ours, peers, ours / peers);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    std::string pattern = (fs::temp_directory_path() / "send-bench-XXXXXX").string();
    Setup at;
    at.dir = ::mkdtemp(pattern.data());
    at.program = at.dir / "PRG";
    bench::writePhotos(at.dir, 300 * bench::kPhotosPerVehicle);
    bench::writeTable(at.program, at.dir, 300, 300 * bench::kPhotosPerVehicle);
    fs::create_directories(at.dir / "server");
    std::system(("printf 'dealer\\tsecret\\tupload\\n' > '" +
                 (at.dir / "server/accounts.txt").string() + "'")
                    .c_str());
    StandIn server(at.dir / "server");
    at.ftpHost = "127.0.0.1:" + std::to_string(server.ftpPort);
    at.importUrl = "http://127.0.0.1:" + std::to_string(server.httpPort) +
                   "/import/melvaron.php?file=bench.zip";

    Steps steps;
    for (int round = 0; round < rounds; ++round) {
        timeOurSteps(at, steps);
        timePeers(at, steps);
        std::printf("round %d: feed %.2f s, pack %.2f s, upload %.2f s, import %.2f s; base64 "
                    "%.2f s, zip -9 %.2f s, curl %.2f s\n",
                    round + 1, steps["feed"].back(), steps["pack"].back(), steps["upload"].back(),
                    steps["import"].back(), steps["base64"].back(), steps["zip -9"].back(),
                    steps["curl -T"].back());
    }
    report(at, steps);
    fs::remove_all(at.dir);
    return 0;
}
