// Measures the export table at the size of a large dealer's load: appending 20,000 vehicles
// in one transaction, then locating each of them by CJ. Prints rows per second for both, the
// median of several runs.

#include "app/cp1250.h"
#include "stock/exporttable.h"
#include "stock/vehiclequery.h"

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

constexpr int kRows = 20000;
constexpr int kRuns = 7;

std::string key(int i) {
    std::string cj = "A";
    cj += std::to_string(100000 + i);
    return cj;
}

// The fields a load writes for one vehicle, with values of a typical length.
void writeVehicle(VehicleQuery& query, int i, const std::vector<std::string>& texts) {
    query.setText("CJ", key(i));
    query.setText("ALIAS", "BAZAR1");
    query.setText("ZNACKA_TYP", texts[0]);
    for (const char* field :
         {"DRUH_VOZIDLA", "ZNACKA", "MODEL", "TYP", "BARVA_XML", "BARVA", "STAT_XML", "STAT",
          "PALIVO_XML", "PALIVO", "STK_DO", "STAV_VOZIDLA", "REZERVA1", "REZERVA3", "REZERVA4"}) {
        query.setText(field, texts[1]);
    }
    query.setText("NAJETO", std::to_string(i * 7));
    query.setText("CENA_VOZIDLA", std::to_string(100000 + i));
    query.setText("POZNAMKA", texts[2]);
    query.setText("VYBAVA", texts[3]);
    query.setText("VYBAVA_XML", texts[3]);
    query.setText("FOTO1", texts[4]);
    query.setText("FOTO2", texts[4]);
    query.setYes("ZOB_FOTO1", true);
    query.setYes("ZOB_FOTO2", true);
    query.setText("ODESLI_FOTO", "2");
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Run {
    double appendPerSecond;
    double locatePerSecond;
};

Run runOnce(const fs::path& dir, const std::vector<std::string>& texts) {
    fs::remove(ExportTable::fileIn(dir));
    ExportTable table(dir);
    VehicleQuery query(table);
    query.open();

    auto start = std::chrono::steady_clock::now();
    {
        UpdatesSuspended quiet(query);
        Transaction load(table);
        for (int i = 0; i < kRows; ++i) {
            query.append();
            writeVehicle(query, i, texts);
            query.post();
        }
        load.commit();
    }
    const double appendTime = seconds(start);

    std::vector<int> order(kRows);
    for (int i = 0; i < kRows; ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    start = std::chrono::steady_clock::now();
    for (const int i : order) {
        if (!query.locateCj(key(i)) || query.text("CJ") != key(i)) {
            std::fprintf(stderr, "locate failed for %s\n", key(i).c_str());
            std::exit(1);
        }
    }
    const double locateTime = seconds(start);
    return {kRows / appendTime, kRows / locateTime};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    const std::vector<std::string> texts = {
        cp1250::fromUtf8("Škoda Octavia Combi 1.9 TDI Elegance"),
        cp1250::fromUtf8("metalíza stříbrná"),
        cp1250::fromUtf8("CENA BEZ DPH, první majitel, servisní knížka, garážováno"),
        cp1250::fromUtf8("ABS;airbag řidiče;airbag spolujezdce;klimatizace;centrální zamykání;"
                         "el. okna;tažné zařízení;rádio;"),
        "/home/auta/Data/Foto/123456_1_WEB.jpg",
    };
    const fs::path dir = fs::temp_directory_path() / ("kobrenta-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<double> appends;
    std::vector<double> locates;
    for (int run = 0; run < kRuns; ++run) {
        const Run result = runOnce(dir, texts);
        appends.push_back(result.appendPerSecond);
        locates.push_back(result.locatePerSecond);
        std::printf("run %d: append %.0f rows/s, locate %.0f rows/s\n", run + 1,
                    result.appendPerSecond, result.locatePerSecond);
    }
    fs::remove_all(dir);
    std::printf("median of %d runs, %d rows: append %.0f rows/s, locate %.0f rows/s "
                "(target: both above 50000)\n",
                kRuns, kRows, median(appends), median(locates));
    return 0;
}
