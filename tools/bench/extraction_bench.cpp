// Measures the stock import of a start: the extraction of a generated stock into the
// interchange file and its load into a new export table, then a second load of the same
// stock into the table the first one filled. Each vehicle has three photos that have a _WEB
// variant on disk (tiny dummy files: only their names matter); one in ten is sold.
//
// Time: stocks of 5,000 and 20,000 vehicles spread over four databases, several runs.
// Memory: stocks of 36,000 and 72,000 vehicles in two databases, every first import and
// reload in a process of its own (started anew, so that its peak resident memory is its own),
// alternating by round. Prints medians and the ratios that the targets name.
//
//     extraction_bench [RUNS] [WORK_DIR] [time|memory]
//
// For a profiler: `extraction_bench --write ROOT VEHICLES DATABASES` writes an installation,
// `extraction_bench --import ROOT` imports it once (into its table as it is).

#include "base/cp1250.h"
#include "base/paths.h"
#include "installation/aliases.h"
#include "installation/directories.h"
#include "stock/extraction.h"
#include "stock/interchange.h"
#include "stock/loader.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tools/stockgen/stocktables.h"
#include "workflow/startup.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace kobrenta;
using stockgen::StockVehicle;
namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 3;

std::string cp(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path dataDir(const fs::path& host, int database) {
    return host / (database == 1 ? "Data" : "Data" + std::to_string(database));
}

// A vehicle with every field filled as a dealer's stock has it; one in ten is sold.
StockVehicle vehicle(int i) {
    static const char* makes[] = {"Škoda", "Volkswagen", "Ford", "Peugeot", "Renault"};
    static const char* colours[] = {"bílá", "černá", "tmavě modrá", "stříbrná", "červená"};
    StockVehicle v;
    v.cisZak = std::to_string(10000 + i);
    v.stavZakazky = cp(i % 10 == 9 ? "prodáno" : "nabízeno");
    v.prodejCena = std::to_string(90000 + 100 * (i % 2000));
    v.vykon = std::to_string(50 + i % 100);
    for (int n = 1; n <= kPhotos; ++n) {
        v.fotky.push_back("Foto\\" + v.cisZak + "_" + std::to_string(n) + ".jpg");
    }
    v.druhVozidla = cp("osobní");
    v.znackaVozidla = cp(makes[i % 5]);
    v.vykupRezerva1 = stockgen::technicalData({{1, "Octavia"},
                                               {2, "1.9 TDI Elegance"},
                                               {4, "B"},
                                               {5, "5"},
                                               {16, "A"},
                                               {18, "A"},
                                               {19, "5"},
                                               {23, i % 7 == 0 ? "A" : "N"},
                                               {24, "kombi"},
                                               {26, "CZ"}});
    v.vykupRezerva2 = cp("Garážováno, první majitel, servisní knížka, nekuřácké vozidlo.");
    v.barvaVozidla = cp(colours[i % 5]);
    v.metaliza = i % 2 == 0;
    v.palivo = i % 3 == 0 ? "nafta" : "benzin";
    v.stavTachom = std::to_string(1000 + 37 * i);
    v.provozOd = "15.03.2008";
    v.pocetMajitelu = "1";
    v.stkDo = "_5/2027";
    v.variantaTs = i % 4 == 0 ? "1" : "0";
    v.obsahMotoru = "1896";
    v.vybava = cp("ABS;centrální zamykání;el. okna;Klimatizace;tažné zařízení;alarm;"
                  "xenonové světlomety;střešní nosič;");
    return v;
}

// Only the _WEB variant: the extraction never takes the listed file itself.
void writePhotoFiles(const fs::path& dir, const StockVehicle& v) {
    for (int n = 1; n <= kPhotos; ++n) {
        writeBytes(dir / "Foto" / (v.cisZak + "_" + std::to_string(n) + "_WEB.jpg"), "jpeg");
    }
}

// An installation below `root` with `vehicles` vehicles spread over `databases` databases.
void writeInstallation(const fs::path& root, int vehicles, int databases) {
    const fs::path program = root / "PRG";
    const fs::path host = root / "Host";
    fs::create_directories(program);
    std::string aliases;
    for (int database = 1; database <= databases; ++database) {
        const fs::path dir = dataDir(host, database);
        fs::create_directories(dir / "Foto");
        std::vector<StockVehicle> stock;
        for (int i = database - 1; i < vehicles; i += databases) {
            stock.push_back(vehicle(i));
            writePhotoFiles(dir, stock.back());
        }
        stockgen::writeStockTables(dir, stock);
        aliases += "[BAZAR" + std::to_string(database) + "]\r\nPATH=" + dir.string() + "/\r\n";
    }
    aliases += "[BAZAR]\r\nPATH=" + (root / "DB").string() + "/\r\n";
    fs::create_directories(root / "DB");
    writeBytes(program / "aliases.ini", aliases);
    writeBytes(program / "Route.ddd", (host / "Data").string() + "/\r\n");
    std::string enabled;
    for (int database = 1; database <= 4; ++database) {
        enabled += database <= databases ? "TRUE\r\n" : "FALSE\r\n";
    }
    writeBytes(program / "Route_Seznam_Zobraz.ddd", enabled + "FALSE\r\n");
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
    double extraction = 0;
    double load = 0;
    double total() const { return extraction + load; }
};

Timing timedImport(const RunState& state, ExportTable& table, VehicleQuery& query) {
    Timing timing;
    auto start = Clock::now();
    extractStock(state.directories, state.aliases);
    timing.extraction = secondsSince(start);
    start = Clock::now();
    loadInterchangeFile(fsPath(state.directories.program + std::string(kInterchangeFileName)),
                        table, query);
    timing.load = secondsSince(start);
    return timing;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Result {
    std::vector<Timing> first;
    std::vector<Timing> second;
};

// Each run starts with no export table: a first import fills it, a second one updates it.
Result measure(const fs::path& root, int runs) {
    const RunState state = readStartFiles(fromFsPath(root / "PRG") + "/");
    Result result;
    for (int run = 0; run < runs; ++run) {
        fs::remove(root / "DB" / "dLumo.db");
        ExportTable table(root / "DB");
        VehicleQuery query(table);
        query.open();
        result.first.push_back(timedImport(state, table, query));
        result.second.push_back(timedImport(state, table, query));
    }
    return result;
}

double medianOf(const std::vector<Timing>& timings, double (*part)(const Timing&)) {
    std::vector<double> values;
    for (const Timing& t : timings) {
        values.push_back(part(t));
    }
    return median(values);
}

double totalOf(const Timing& t) {
    return t.total();
}
double extractionOf(const Timing& t) {
    return t.extraction;
}
double loadOf(const Timing& t) {
    return t.load;
}

void print(const char* label, const std::vector<Timing>& timings) {
    std::printf("  %-12s total %7.3f s   (extraction %7.3f s, load %7.3f s)\n", label,
                medianOf(timings, totalOf), medianOf(timings, extractionOf),
                medianOf(timings, loadOf));
}

void import(const fs::path& root) {
    const RunState state = readStartFiles(fromFsPath(root / "PRG") + "/");
    ExportTable table(root / "DB");
    VehicleQuery query(table);
    query.open();
    extractStock(state.directories, state.aliases);
    loadInterchangeFile(fsPath(state.directories.program + std::string(kInterchangeFileName)),
                        table, query);
}

void timeStocks(const fs::path& work, int runs) {
    constexpr int kDatabases = 4;
    std::printf("Stock import, medians of %d runs\n", runs);
    std::vector<double> firstTotals;
    for (const int vehicles : {5000, 20000}) {
        const fs::path root = work / std::to_string(vehicles);
        writeInstallation(root, vehicles, kDatabases);
        const Result result = measure(root, runs);
        std::printf("%d vehicles in %d databases, %d photos each:\n", vehicles, kDatabases,
                    kPhotos);
        print("first load", result.first);
        print("second load", result.second);
        const double first = medianOf(result.first, totalOf);
        std::printf("  second / first: %.2f (target at most 1.2)\n",
                    medianOf(result.second, totalOf) / first);
        firstTotals.push_back(first);
        fs::remove_all(root);
    }
    std::printf("20,000 vehicles: %.3f s (target under 0.5 s)\n", firstTotals[1]);
    std::printf("20,000 / 5,000: %.2f (for orientation)\n", firstTotals[1] / firstTotals[0]);
}

struct ChildRun {
    double seconds = 0;
    double peakMegabytes = 0;
};

// The peak resident memory of this process so far, in kB, as the kernel keeps it for its
// address space.
long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// One import into the table of `root` in a process of its own, started anew from this
// program, which reports the peak of its own address space. (A child's ru_maxrss counts the
// pages of the address space it had before its exec: the parent's.)
ChildRun importInChild(const char* self, const fs::path& root) {
    const auto start = Clock::now();
    const std::string command = std::string("'") + self + "' --import '" + root.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    long peak = -1;
    if (child == nullptr || std::fscanf(child, "%ld", &peak) != 1 || ::pclose(child) != 0 ||
        peak < 0) {
        std::fprintf(stderr, "the import in a child process failed\n");
        std::exit(1);
    }
    return {secondsSince(start), static_cast<double>(peak) / 1024.0};
}

struct MemoryCase {
    std::vector<double> firstPeak, reloadPeak, firstSeconds, reloadSeconds;
};

void measureMemory(const char* self, const fs::path& work, int runs) {
    constexpr int kDatabases = 2;
    const int sizes[] = {36000, 72000};
    MemoryCase cases[2];
    for (int i = 0; i < 2; ++i) {
        writeInstallation(work / std::to_string(sizes[i]), sizes[i], kDatabases);
    }
    // Rounds alternate the sizes, so that a busy spell of the machine falls on both.
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            const fs::path root = work / std::to_string(sizes[i]);
            fs::remove(root / "DB" / "dLumo.db");
            const ChildRun first = importInChild(self, root);
            const ChildRun reload = importInChild(self, root);
            cases[i].firstPeak.push_back(first.peakMegabytes);
            cases[i].firstSeconds.push_back(first.seconds);
            cases[i].reloadPeak.push_back(reload.peakMegabytes);
            cases[i].reloadSeconds.push_back(reload.seconds);
        }
    }
    std::printf("Peak resident memory of an import in a process of its own, medians of %d runs\n",
                runs);
    for (int i = 0; i < 2; ++i) {
        const MemoryCase& c = cases[i];
        std::printf("%d vehicles in %d databases: first %6.1f MB (%.2f s), reload %6.1f MB "
                    "(%.2f s)\n",
                    sizes[i], kDatabases, median(c.firstPeak), median(c.firstSeconds),
                    median(c.reloadPeak), median(c.reloadSeconds));
    }
    const double worst36 = std::max(median(cases[0].firstPeak), median(cases[0].reloadPeak));
    const double worst72 = std::max(median(cases[1].firstPeak), median(cases[1].reloadPeak));
    std::printf("peak of 36,000: %.1f MB, of 72,000: %.1f MB (target under 64 MB)\n", worst36,
                worst72);
    std::printf("72,000 / 36,000: %.2f (target no more: 1.00 within the noise)\n",
                worst72 / worst36);
    for (const int size : sizes) {
        fs::remove_all(work / std::to_string(size));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::string_view(argv[1]) == "--write") {
        writeInstallation(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--import") {
        import(argv[2]);
        std::printf("%ld\n", peakResidentKilobytes());
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir temp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/extraction-bench-XXXXXX"
                                : QString());
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot create a working folder\n");
        return 1;
    }
    const std::string_view part = argc > 3 ? argv[3] : "";
    const fs::path work = temp.path().toStdString();
    if (part != "memory") {
        timeStocks(work, runs);
    }
    if (part != "time") {
        measureMemory(fs::read_symlink("/proc/self/exe").c_str(), work, runs);
    }
    return 0;
}
