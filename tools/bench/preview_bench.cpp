// The preview of a send: two feeds of 2,000 vehicles, each vehicle with one embedded photo of
// 100 kB, the older feed kept in its archive in the send history, the newer in prg.ddd.
//
//     preview_bench FOLDER [VEHICLES]
//
// Writes the two feeds into FOLDER (once), packs the older with zip and writes the records of
// both (as the writer and the history keep them), then times the comparison by the two
// records; without the history's record, the older feed read from its archive; and without
// either record, both feeds read, as before there were records. Prints the medians and the
// process's peak resident memory.
//
//     preview_bench FOLDER --huge-text
//
// Reads an archive whose feed inflates to a text element of 1 GB (packed once by Python's
// zipfile, about 1 MB) and prints the time and the peak resident memory: an archive of any
// content must stay in bounded memory.

#include "feed/feedrecord.h"
#include "workflow/feedchanges.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string base64Block(std::size_t bytes, unsigned seed) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    const std::size_t chars = (bytes + 2) / 3 * 4;
    for (std::size_t i = 0; i < chars; ++i) {
        seed = seed * 1103515245 + 12345;
        text += digits[(seed >> 16) % 64];
        if (i % 76 == 75) {
            text += "\r\n";
        }
    }
    return text;
}

void writeFeed(const fs::path& file, int vehicles, int priceShift) {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n<cars xmlns:xs=\"x\" >\r\n"
           "  <cars>\r\n";
    for (int v = 0; v < vehicles; ++v) {
        out << "    <car>\r\n      <id>A" << v
            << "</id>\r\n      <manufacturer>Skoda</manufacturer>\r\n"
            << "      <price_base>" << 100000 + (v % 10 == 0 ? priceShift : 0)
            << "</price_base>\r\n      <photos>\r\n        <photo>\r\n          <b64>"
            << base64Block(100 * 1024, static_cast<unsigned>(v))
            << "</b64>\r\n          <main>1</main>\r\n        </photo>\r\n      </photos>\r\n"
            << "    </car>\r\n";
    }
    out << "  </cars>\r\n</cars>\r\n";
}

// The record of `feed` as the writer would have kept it (the reader gives the same).
void writeRecord(const fs::path& feed, const fs::path& record) {
    kobrenta::writeFeedRecord(record,
                              {kobrenta::identityOf(feed).value(), kobrenta::readFeedFile(feed)});
}

double cpuSecondsUsed() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void timed(const char* what, const kobrenta::StoredFeeds& stored, const fs::path& feed, int runs) {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::size_t changed = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = cpuSecondsUsed();
        const auto start = std::chrono::steady_clock::now();
        const auto changes = kobrenta::compareWithStored(stored, feed);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds.push_back(cpuSecondsUsed() - cpuStart);
        changed = changes.changed.size();
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpuSeconds.begin(), cpuSeconds.end());
    std::printf("%s, %zu changed: median %.3f s (CPU of all threads %.3f s)\n", what, changed,
                seconds[seconds.size() / 2], cpuSeconds[cpuSeconds.size() / 2]);
}

} // namespace

int readHugeText(const fs::path& dir) {
    const fs::path archive = dir / "huge.zip";
    const std::string pack = "/usr/bin/python3 -c 'import sys,zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1],\"w\",zipfile.ZIP_DEFLATED) as z:\n"
                             " with z.open(\"a.xml\",\"w\",force_zip64=True) as f:\n"
                             "  f.write(b\"<cars><cars><car><id>A</id><note>\")\n"
                             "  [f.write(b\"x\"*(1<<20)) for i in range(1024)]\n"
                             "  f.write(b\"</note></car></cars></cars>\")' '" +
                             archive.string() + "'";
    if (!fs::exists(archive) && std::system(pack.c_str()) != 0) {
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t vehicles = kobrenta::readArchivedFeed(archive).size();
    std::printf("1 GB text element, %zu vehicle: %.3f s, peak RSS %.1f MB\n", vehicles,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                peakKilobytes() / 1024.0);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[2]) == "--huge-text") {
        fs::create_directories(argv[1]);
        return readHugeText(argv[1]);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [VEHICLES]\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const int vehicles = argc > 2 ? std::atoi(argv[2]) : 2000;
    fs::create_directories(dir);
    if (!fs::exists(dir / "old.zip")) {
        writeFeed(dir / "old.xml", vehicles, 0);
        writeFeed(dir / "prg.ddd", vehicles, 500);
        const std::string zip = "cd '" + dir.string() + "' && zip -q -1 old.zip old.xml";
        if (std::system(zip.c_str()) != 0) {
            return 1;
        }
    }
    writeRecord(dir / "old.xml", dir / "old.rec");
    writeRecord(dir / "prg.ddd", dir / "prg.rec");
    const auto bytes = fs::file_size(dir / "old.xml") + fs::file_size(dir / "prg.ddd");
    std::printf("feeds %.0f MB\n", bytes / 1e6);
    kobrenta::StoredFeeds stored;
    stored.archives.push_back({dir / "old.zip",
                               static_cast<std::int64_t>(fs::file_size(dir / "old.zip")),
                               dir / "old.rec", static_cast<std::size_t>(vehicles)});
    timed("by the records", stored, dir / "prg.ddd", 7);
    stored.archives.front().record.clear();
    timed("without the history's record (archive read)", stored, dir / "prg.ddd", 5);
    fs::rename(dir / "prg.rec", dir / "prg.rec.aside");
    timed("without either record (both feeds read)", stored, dir / "prg.ddd", 3);
    fs::rename(dir / "prg.rec.aside", dir / "prg.rec");
    std::printf("peak RSS %.1f MB\n", peakKilobytes() / 1024.0);
    return 0;
}
