// Measures the export table at the size of a large dealer's load: appending 20,000 vehicles
// in one transaction, then locating each of them by CJ. Prints rows per second for both, the
// median of several runs.

#include "base/cp1250.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kobrenta;
namespace fs = std::filesystem;

namespace {

// With 7 runs, median() returns the fourth smallest value.
constexpr int kRows = 20000;
constexpr int kRuns = 7;

using Fields = std::vector<std::pair<const char*, std::string>>;

// Keys run "A100000" to "A119999": unique and all the same length.
std::string key(int i) {
    std::string cj = "A";
    cj += std::to_string(100000 + i);
    return cj;
}

// The fields a load writes for one vehicle, with values of typical length and content:
// the ad server's codes are plain ASCII, the stock's own texts Czech.
void writeVehicle(VehicleQuery& query, int i, const Fields& fields) {
    query.setText("CJ", key(i));
    for (const auto& [field, value] : fields) {
        query.setText(field, value);
    }
    query.setText("NAJETO", std::to_string(i * 7));
    query.setText("CENA_VOZIDLA", std::to_string(100000 + i));
    query.setYes("ZOB_FOTO1", true);
    query.setYes("ZOB_FOTO2", true);
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Run {
    double appendPerSecond = 0;
    // Each locate on its own, as the window does, and all within one transaction, as a load.
    double locatePerSecond = 0;
    double locateInTransactionPerSecond = 0;
};

// Locates every vehicle, in random order, and reads its CJ; rows per second.
double locateAll(VehicleQuery& query) {
    // The fixed seed gives every run the same random order, so the runs stay comparable.
    std::vector<int> order(kRows);
    for (int i = 0; i < kRows; ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    const auto start = std::chrono::steady_clock::now();
    for (const int i : order) {
        // Stopping on a wrong row keeps a failed locate from being counted as a fast one.
        if (!query.locateCj(key(i)) || query.text("CJ") != key(i)) {
            std::fprintf(stderr, "locate failed for %s\n", key(i).c_str());
            std::exit(1);
        }
    }
    return kRows / seconds(start);
}

Run runOnce(const fs::path& dir, const Fields& fields) {
    // Deleting the file means each run appends into an empty table.
    fs::remove(ExportTable::fileIn(dir));
    ExportTable table(dir);
    VehicleQuery query(table);
    query.open();

    const auto start = std::chrono::steady_clock::now();
    {
        // Updates are suspended and all appends share one transaction; the commit happens inside
        // the timed span.
        UpdatesSuspended quiet(query);
        Transaction load(table);
        for (int i = 0; i < kRows; ++i) {
            query.append();
            writeVehicle(query, i, fields);
            query.post();
        }
        load.commit();
    }
    Run run;
    run.appendPerSecond = kRows / seconds(start);
    run.locatePerSecond = locateAll(query);
    // This transaction stays open only for the second pass, so locates are measured both outside
    // and inside a transaction.
    Transaction load(table);
    run.locateInTransactionPerSecond = locateAll(query);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an odd count this is the middle value; for an even count it is the upper of the two
    // middle values.
    return values[values.size() / 2];
}

} // namespace

int main() {
    const auto cz = [](const char* utf8) { return cp1250::fromUtf8(utf8); };
    const Fields fields = {
        {"ALIAS", "BAZAR1"},
        {"ZNACKA_TYP", cz("Škoda Octavia Combi 1.9 TDI Elegance")},
        {"DRUH_VOZIDLA", "osobni"},
        {"ZNACKA", cz("Škoda")},
        {"MODEL", "Octavia Combi"},
        {"TYP", "1.9 TDI Elegance"},
        {"BARVA_XML", "silver"},
        {"BARVA", cz("stříbrná metalíza")},
        {"STAT_XML", "CR"},
        {"STAT", "CZ"},
        {"PALIVO_XML", "inz_nafta"},
        {"PALIVO", "nafta"},
        {"OZNACENI_KM", "km"},
        {"DATUM_VYROBY_XML", "2004-03-01"},
        {"DATUM_VYROBY", "2004"},
        {"PRV_MAJITEL", "1"},
        {"SERVIS_KN", "1"},
        {"LPG", "0"},
        {"METALIZA", "1"},
        {"STK_DO_XML", "2027-05-01"},
        {"STK_DO", "5/2027"},
        {"STAV_VOZIDLA_XML", "inz_used"},
        {"STAV_VOZIDLA", cz("ojeté")},
        {"CENA_MENA", "CZK"},
        {"POZNAMKA", cz("CENA BEZ DPH, první majitel, servisní knížka, garážováno")},
        {"VYBAVA_XML", "abs;airbag;klima;centr;okna;tazne;radio;"},
        {"VYBAVA", cz("ABS;airbag řidiče;klimatizace;centrální zamykání;el. okna;tažné "
                      "zařízení;rádio;")},
        {"FOTO1", "/home/auta/Data/Foto/123456_1_WEB.jpg"},
        {"FOTO2", "/home/auta/Data/Foto/123456_2_WEB.jpg"},
        {"VYKON", "74"},
        {"OBSAH", "1896"},
        {"CELK_HMOTNOST", "520"},
        {"ODESLI_FOTO", "2"},
        {"REZERVA1", "kombi"},
        {"REZERVA2", "5"},
        {"REZERVA3", "5"},
        {"REZERVA4", "1"},
    };
    // The process id in the name keeps benchmarks running at the same time from sharing a
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("kobrenta-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<double> appends;
    std::vector<double> locates;
    std::vector<double> locatesInTransaction;
    for (int run = 0; run < kRuns; ++run) {
        const Run result = runOnce(dir, fields);
        appends.push_back(result.appendPerSecond);
        locates.push_back(result.locatePerSecond);
        locatesInTransaction.push_back(result.locateInTransactionPerSecond);
        std::printf("run %d: append %.0f rows/s, locate %.0f rows/s (in a transaction %.0f)\n",
                    run + 1, result.appendPerSecond, result.locatePerSecond,
                    result.locateInTransactionPerSecond);
    }
    fs::remove_all(dir);
    // The 50000 rows/s target is only printed; the exit status is 0 whatever the rates.
    std::printf("median of %d runs, %d rows: append %.0f rows/s, locate %.0f rows/s (in a "
                "transaction %.0f); target: both above 50000\n",
                kRuns, kRows, median(appends), median(locates), median(locatesInTransaction));
    return 0;
}
