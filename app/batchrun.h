#pragma once

// The start of every batch step that needs the vehicles: the start files and settings, the
// takeover of an earlier module's table, the export table opened and loaded, and the counts
// printed as the window shows them.

#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <memory>

namespace kobrenta {

class ConsoleFeedback;

struct LoadedRun {
    RunState state;
    std::unique_ptr<OpenStock> stock;
    StockCounts counts;
};

LoadedRun loadRun(ConsoleFeedback& console);

} // namespace kobrenta
