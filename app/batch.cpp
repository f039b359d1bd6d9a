#include "app/batch.h"

#include "app/consolefeedback.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "installation/directories.h"
#include "stock/extraction.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <functional>
#include <map>
#include <string>

namespace kobrenta {
namespace {

void extractStep(ConsoleFeedback&) {
    const RunState state = readStartFiles(programDirectory());
    extractStock(state.directories, state.aliases);
}

void tell(ConsoleFeedback& console, const TakeoverReport& takeover) {
    if (!takeover.information.empty()) {
        console.inform(informationTitle(), takeover.information);
    }
    if (!takeover.failure.empty()) {
        console.warn(warningTitle(), takeover.failure);
    }
}

void loadStep(ConsoleFeedback& console) {
    RunState state = readStartFiles(programDirectory());
    loadStartSettings(state);
    tell(console, takeOverEarlierTable(state));
    OpenStock stock(state);
    const StockCounts counts = loadStock(state, stock);
    console.line(selectedCountText(counts.marked));
    if (counts.limitExceeded) {
        console.warn(warningTitle(), limitWarningText(state.settings.selectionLimit));
    }
    console.line(totalCountText(counts.total));
    if (counts.restored > 0) {
        console.inform(informationTitle(), restoredText(counts.restored));
    }
}

} // namespace

int runBatch(std::string_view step) {
    static const std::map<std::string_view, std::function<void(ConsoleFeedback&)>> steps = {
        {"extract", extractStep},
        {"load", loadStep},
    };
    ConsoleFeedback console;
    const auto it = steps.find(step);
    if (it == steps.end()) {
        console.line(cp1250::fromUtf8("Neznámý krok dávkového režimu: " + std::string(step)));
        return kBatchUnknownStep;
    }
    try {
        it->second(console);
        return kBatchOk;
    } catch (const Error& error) {
        console.inform("Chyba", error.what());
        return kBatchFailed;
    } catch (const std::exception& error) {
        console.inform("Chyba", cp1250::fromUtf8(error.what()));
        return kBatchFailed;
    }
}

} // namespace kobrenta
