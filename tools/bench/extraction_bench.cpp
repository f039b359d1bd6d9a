// Measures the stock import of a start: the extraction of a generated stock into the
// interchange file and its load into a new export table, then a second load of the same
// stock into the table the first one filled. Stocks of 5,000 and 20,000 vehicles spread over
// four databases, each vehicle with three photos that have a _WEB variant on disk (tiny
// dummy files: only their names matter). Prints the medians of several runs and the ratios
// that the targets name.
//
//     extraction_bench [RUNS] [WORK_DIR]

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
#include <vector>

using namespace kobrenta;
using stockgen::StockVehicle;
namespace fs = std::filesystem;

namespace {

constexpr int kDatabases = 4;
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

void writePhotoFiles(const fs::path& dir, const StockVehicle& v) {
    for (int n = 1; n <= kPhotos; ++n) {
        const std::string stem = v.cisZak + "_" + std::to_string(n);
        writeBytes(dir / "Foto" / (stem + ".jpg"), "jpeg");
        writeBytes(dir / "Foto" / (stem + "_WEB.jpg"), "jpeg");
    }
}

// An installation below `root` with `vehicles` vehicles spread over four databases.
void writeInstallation(const fs::path& root, int vehicles) {
    const fs::path program = root / "PRG";
    const fs::path host = root / "Host";
    fs::create_directories(program);
    std::string aliases;
    for (int database = 1; database <= kDatabases; ++database) {
        const fs::path dir = dataDir(host, database);
        fs::create_directories(dir / "Foto");
        std::vector<StockVehicle> stock;
        for (int i = database - 1; i < vehicles; i += kDatabases) {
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
    writeBytes(program / "Route_Seznam_Zobraz.ddd", "TRUE\r\nTRUE\r\nTRUE\r\nTRUE\r\nFALSE\r\n");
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

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir temp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/extraction-bench-XXXXXX"
                                : QString());
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot create a working folder\n");
        return 1;
    }
    std::printf("Stock import, medians of %d runs\n", runs);
    std::vector<double> firstTotals;
    for (const int vehicles : {5000, 20000}) {
        const fs::path root = fs::path(temp.path().toStdString()) / std::to_string(vehicles);
        writeInstallation(root, vehicles);
        const Result result = measure(root, runs);
        std::printf("%d vehicles in %d databases, %d photos each:\n", vehicles, kDatabases,
                    kPhotos);
        print("first load", result.first);
        print("second load", result.second);
        const double first = medianOf(result.first, totalOf);
        std::printf("  second / first: %.2f (target at most 1.5)\n",
                    medianOf(result.second, totalOf) / first);
        firstTotals.push_back(first);
        fs::remove_all(root);
    }
    std::printf("5,000 vehicles: %.3f s (target under 1 s)\n", firstTotals[0]);
    std::printf("20,000 / 5,000: %.2f (target at most 4.5)\n", firstTotals[1] / firstTotals[0]);
    return 0;
}
