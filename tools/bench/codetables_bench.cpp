// Cost of coding one vehicle's stock words into the ad server's codes, as the extraction
// does for every vehicle of the stock. Run: build/tools/bench/bench_codetables

#include "base/cp1250.h"
#include "stock/codetables.h"

#include <benchmark/benchmark.h>

using namespace kobrenta;

namespace {

// A well-equipped car: twenty items, two of them without a code.
const std::string kEquipment = cp1250::fromUtf8(
    "ABS; alarm;aut. klimatizace;centrální zamykání;2 x airbag;el. okna;el. zrcátka;"
    "vyhřívaná sedadla;tažné zařízení;imobilizér;hliníková kola;palubní počítač;Rádio;"
    "tempomat;xenonové světlomety;CD přehrávač;EDS;stabilizace podvozku (ESP);tažná koule;"
    "zimní pneu ");

void BM_CodeEquipment(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(codeEquipment(kEquipment));
    }
}
BENCHMARK(BM_CodeEquipment);

void BM_CodeOneVehicle(benchmark::State& state) {
    const std::string kind = cp1250::fromUtf8("osobní");
    const std::string colour = cp1250::fromUtf8("tmavě modrá");
    const std::string words = cp1250::fromUtf8("kombi");
    for (auto _ : state) {
        benchmark::DoNotOptimize(kindCode(kind));
        benchmark::DoNotOptimize(colourCode(colour));
        benchmark::DoNotOptimize(countryCode("CZ"));
        benchmark::DoNotOptimize(fuelCodes("nafta"));
        benchmark::DoNotOptimize(bodyType("B", words));
        benchmark::DoNotOptimize(codeEquipment(kEquipment));
    }
}
BENCHMARK(BM_CodeOneVehicle);

} // namespace
