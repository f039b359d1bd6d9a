#pragma once

// The start of every batch step that needs the vehicles: the start files and settings, the
// takeover of an earlier module's table, the export table opened and loaded, and the counts
// printed as the window shows them.

#include "workflow/sendlock.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <memory>

namespace kobrenta {

class ConsoleFeedback;

struct LoadedRun {
    RunState state;
    // Held from the start files on, so that no send runs beside the step; a send step lets
    // it go before the send takes it.
    std::unique_ptr<StepLock> lock;
    std::unique_ptr<OpenStock> stock;
    StockCounts counts;
};

// Throws Error "Odesílání už probíhá." when a send of the installation is running.
LoadedRun loadRun(ConsoleFeedback& console);

} // namespace kobrenta
