#include "app/batch.h"

#include "app/batchrun.h"
#include "app/batchsend.h"
#include "app/consolefeedback.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "installation/directories.h"
#include "stock/extraction.h"
#include "workflow/feedstep.h"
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

void loadStep(ConsoleFeedback& console) {
    loadRun(console);
}

// The feed as the send would write it, with the settings file's values as the live settings;
// prg.ddd is left in the program directory.
void feedStep(ConsoleFeedback& console) {
    LoadedRun run = loadRun(console);
    const FeedResult feed =
        writeFeedStep(run.state, *run.stock, feedSettingsOf(run.state.settings), console);
    console.line("Inzerce " + fromFsPath(feed.feedFile) +
                 cp1250::fromUtf8(": vozidel " + std::to_string(feed.vehicles) +
                                  ", fotografií odkazem " + std::to_string(feed.photosReferenced) +
                                  ", vložených " + std::to_string(feed.photosEmbedded)));
}

} // namespace

int runBatch(std::string_view step, bool forced) {
    static const std::map<std::string_view, std::function<void(ConsoleFeedback&)>> steps = {
        {"extract", extractStep}, {"feed", feedStep},       {"history", historyStep},
        {"load", loadStep},       {"preview", previewStep}, {"send", sendStep},
    };
    ConsoleFeedback console;
    console.setForced(forced);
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
