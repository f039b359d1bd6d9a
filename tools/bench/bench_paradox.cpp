// The stock extraction's use of the Paradox reader: walk the overview table and, for each
// vehicle, locate its order number in the intake table and read its fields. The time per
// vehicle should not grow with the number of vehicles (locate goes through a hash index).

#include "stock/paradox/table.h"
#include "tools/pxwrite/pxwrite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

namespace px = kobrenta::pxwrite;

std::filesystem::path writeStock(const std::filesystem::path& dir, int vehicles) {
    const std::vector<px::Field> fields = {
        {"CIS_ZAK", px::Type::Alpha, 15},     {"ZNACKA_VOZIDLA", px::Type::Alpha, 30},
        {"STAV_TACHOM", px::Type::Alpha, 15}, {"PROVOZ_OD", px::Type::Date},
        {"METALIZA", px::Type::Logical},      {"VYKUP_REZERVA1", px::Type::Memo, 40}};
    std::vector<px::Record> records;
    for (int i = 0; i < vehicles; ++i) {
        records.push_back({std::to_string(100000 + i * 7 % vehicles), std::string("Skoda"),
                           std::to_string(1000 * i), px::Date{2004, 3, 1 + i % 28}, i % 2 == 0,
                           std::string("*Octavia*Combi 1.9 TDI*x*SW5*5*") + std::string(80, 'x')});
    }
    const auto path = dir / ("Prijeti" + std::to_string(vehicles) + ".DB");
    px::writeTable(path, fields, records);
    return path;
}

const std::filesystem::path& stockTable(int vehicles) {
    static QTemporaryDir dir;
    static std::map<int, std::filesystem::path> tables;
    auto [it, added] = tables.try_emplace(vehicles);
    if (added)
        it->second = writeStock(dir.path().toStdString(), vehicles);
    return it->second;
}

void BM_ExtractionReads(benchmark::State& state) {
    const int vehicles = int(state.range(0));
    const auto& path = stockTable(vehicles);
    for (auto _ : state) {
        kobrenta::paradox::Table overview(path);
        kobrenta::paradox::Table intake(path);
        for (overview.first(); !overview.atEnd(); overview.next()) {
            if (!intake.locate("CIS_ZAK", overview.text("CIS_ZAK")))
                state.SkipWithError("vehicle not found");
            for (const char* field :
                 {"ZNACKA_VOZIDLA", "STAV_TACHOM", "PROVOZ_OD", "METALIZA", "VYKUP_REZERVA1"})
                benchmark::DoNotOptimize(intake.text(field));
        }
    }
    state.SetItemsProcessed(state.iterations() * vehicles);
}

} // namespace

BENCHMARK(BM_ExtractionReads)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
