/*
 * Builds the common start of every batch step that needs the vehicles, and tells the console what
 * the window would show along the way.
 */
#include "app/batchrun.h"

#include "app/consolefeedback.h"
#include "base/czechtexts.h"
#include "installation/directories.h"
#include "workflow/leftovers.h"

namespace kobrenta {
namespace {

// Either part of the report may be empty; each non-empty part is printed, the information before
// the failure.
void tell(ConsoleFeedback& console, const TakeoverReport& takeover) {
    if (!takeover.information.empty()) {
        console.inform(informationTitle(), takeover.information);
    }
    if (!takeover.failure.empty()) {
        console.warn(warningTitle(), takeover.failure);
    }
}

// Prints the marked count, then the limit warning directly under it, then the total, and only then
// any restored records.
void printCounts(ConsoleFeedback& console, const StockCounts& counts, int selectionLimit) {
    console.line(selectedCountText(counts.marked));
    if (counts.limitExceeded) {
        console.warn(warningTitle(), limitWarningText(selectionLimit), TextAlign::Right);
    }
    console.line(totalCountText(counts.total));
    if (counts.restored > 0) {
        console.inform(informationTitle(), restoredText(counts.restored));
    }
}

} // namespace

LoadedRun loadRun(ConsoleFeedback& console) {
    LoadedRun run{readStartFiles(programDirectory()), nullptr, nullptr, {}};
    // The lock is taken straight after the start files are read, before leftovers are removed or
    // the earlier table is taken over, so nothing is changed while a send holds it.
    run.lock = std::make_unique<StepLock>(run.state.directories.program);
    removeLeftovers(run.state, *run.lock);
    loadStartSettings(run.state);
    tell(console, takeOverEarlierTable(run.state));
    // The stock is opened only after the start settings and the takeover, and it is loaded into
    // the counts that printCounts and the send step then use.
    run.stock = std::make_unique<OpenStock>(run.state);
    run.counts = loadStock(run.state, *run.stock);
    printCounts(console, run.counts, run.state.settings.selectionLimit);
    return run;
}

} // namespace kobrenta
