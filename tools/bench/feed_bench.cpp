// The feed writer on 300 marked vehicles with six embedded photos of 300 kB each (1,800
// files), timed against one coreutils `base64 -w 76` process encoding the same files
// concatenated, by wall time and by CPU time (user and system); then the peak memory of the
// writer's process for 300 and for 600 vehicles.
// Each run is a process of its own, so both sides pay for starting a process and the maximum
// resident set size is the writer's alone. Rounds alternate; medians are printed.
//
// Usage: feed_bench [rounds]   (default 5; needs about 2.5 GB in the temporary directory)

#include "feed/feedwriter.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tools/bench/markedstock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kobrenta;
using namespace kobrenta::bench;

namespace {

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long maxRssKb = 0;
};

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

template <typename Child> Run inChild(Child child) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child failed\n");
        std::exit(1);
    }
    return {seconds, secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), usage.ru_maxrss};
}

// The output of the round before is removed and the disk synced first, untimed: freeing a
// file of 740 MB whose pages are still being written out cost either side up to a second of
// system time, by chance, where a dealer's feed replaces one written long ago.
void removeSynced(const fs::path& output) {
    fs::remove(output);
    ::sync();
}

// A process of its own (the bench run again with "write"), so that its peak memory is the
// writer's whole process, libraries included.
Run feedRun(const fs::path& programDir) {
    removeSynced(programDir / kFeedFileName);
    return inChild([&] {
        ::execl("/proc/self/exe", "feed_bench", "write", programDir.c_str(), nullptr);
        ::_exit(127);
    });
}

Run base64Run(const fs::path& dir) {
    removeSynced(dir / "all.b64");
    return inChild([&] {
        const int out = ::open((dir / "all.b64").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::execlp("base64", "base64", "-w", "76", (dir / "all.bin").c_str(), nullptr);
        ::_exit(127);
    });
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "write") {
        try {
            writeFeedIn(argv[2]);
            return 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::string pattern = (fs::temp_directory_path() / "feed-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const int photos = 300 * kPhotosPerVehicle;
    writePhotos(dir, photos);
    writeTable(dir / "v300", dir, 300, photos);
    writeTable(dir / "v600", dir, 600, photos);

    std::vector<double> feed;
    std::vector<double> feedCpu;
    std::vector<double> base64;
    std::vector<double> base64Cpu;
    std::vector<double> rss300;
    for (int round = 0; round < rounds; ++round) {
        const Run run = feedRun(dir / "v300");
        feed.push_back(run.seconds);
        feedCpu.push_back(run.cpuSeconds);
        rss300.push_back(static_cast<double>(run.maxRssKb));
        const Run yardstick = base64Run(dir);
        base64.push_back(yardstick.seconds);
        base64Cpu.push_back(yardstick.cpuSeconds);
        std::printf("round %d: feed %.3f s (CPU %.3f s), base64 %.3f s (CPU %.3f s)\n", round + 1,
                    feed.back(), feedCpu.back(), base64.back(), base64Cpu.back());
    }
    const Run run600 = feedRun(dir / "v600");
    std::printf("feed of 300 vehicles, 1,800 photos: median %.3f s, CPU %.3f s\n", median(feed),
                median(feedCpu));
    std::printf("base64 -w 76 of the same bytes:     median %.3f s, CPU %.3f s\n", median(base64),
                median(base64Cpu));
    std::printf("ratio: wall %.2f, CPU %.2f (target at most 1.1 each)\n",
                median(feed) / median(base64), median(feedCpu) / median(base64Cpu));
    std::printf("prg.ddd: %.1f MB\n",
                static_cast<double>(fs::file_size(dir / "v300" / kFeedFileName)) / 1e6);
    std::printf("peak RSS, 300 vehicles: %.1f MB (median)\n", median(rss300) / 1024);
    std::printf("peak RSS, 600 vehicles: %.1f MB\n", static_cast<double>(run600.maxRssKb) / 1024);
    fs::remove_all(dir);
    return 0;
}
