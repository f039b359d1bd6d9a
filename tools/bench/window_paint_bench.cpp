// The vehicle grid's first paint over an export table of N vehicles: opening the query,
// building the grid and painting it, then the process's resident memory. One table size per
// process, so the memory figures compare; tools/bench/window_paint.sh runs 200 and 20,000
// in alternating rounds and prints medians and ratios.
// Usage: bench_window_paint VEHICLES  (runs offscreen by itself)

#include "base/cp1250.h"
#include "controls/vehiclegrid.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace kobrenta;

void fillTable(const std::filesystem::path& dir, int vehicles) {
    ExportTable table(dir);
    Transaction transaction(table);
    for (int i = 0; i < vehicles; ++i) {
        ExportRecord record;
        record.setText("CJ", "A" + std::to_string(100000 + i));
        record.setText("ZNACKA_TYP",
                       cp1250::fromUtf8("Škoda Octavia 1.9 TDI Elegance ") + std::to_string(i));
        record.setText("NAJETO", std::to_string(50000 + i));
        record.setText("CENA_VOZIDLA", std::to_string(150000 + 10 * i));
        record.setText("VYBAVA", cp1250::fromUtf8("ABS;4 x airbag;centrální zamykání;el. okna;"));
        record.setText("FOTO1", "Foto/" + std::to_string(i) + "_1.jpg");
        record.setYes("OZNACENO", i % 3 == 0);
        table.insert(record);
    }
    transaction.commit();
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Tells when the grid's viewport has been painted once.
class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vehicles = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir scratch;
    const std::filesystem::path dir = scratch.path().toStdString();
    fillTable(dir, vehicles);
    const long before = residentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    ExportTable table(dir);
    VehicleQuery query(table);
    query.open();
    VehicleGrid grid;
    FirstPaint firstPaint;
    grid.viewport()->installEventFilter(&firstPaint);
    grid.bind(&query);
    grid.enableCheckColumn();
    grid.resize(765, 328);
    grid.show();
    while (!firstPaint.painted) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d %.1f %ld %ld\n", vehicles, ms, residentKilobytes(), before);
    return 0;
}
