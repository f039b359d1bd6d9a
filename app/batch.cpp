/*
 * Maps a batch step name to the function that runs it, and prints the usage from the same table.
 * runBatch handles a help option first, then sets up a ConsoleFeedback with the force flag, looks
 * the name up in kSteps and runs the step inside guarded. An error from the step is printed there
 * and becomes exit status 1 rather than escaping. kSteps is the one list of steps: both the lookup
 * and the usage walk it, so a new entry appears in both.
 */
#include "app/batch.h"

#include "app/batchrun.h"
#include "app/batchsend.h"
#include "app/consolefeedback.h"
#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/paths.h"
#include "installation/directories.h"
#include "stock/extraction.h"
#include "workflow/errorboundary.h"
#include "workflow/feedstep.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <algorithm>
#include <array>
#include <string>

namespace kobrenta {
namespace {

// Reads only the start files: unlike load, feed, send and preview, it neither calls loadRun nor
// opens the stock.
void extractStep(ConsoleFeedback&) {
    const RunState state = readStartFiles(programDirectory());
    extractStock(state.directories, state.aliases);
}

// The LoadedRun is dropped as soon as loadRun returns, so the step's whole effect is loadRun's
// own: the stock loaded and the counts printed.
void loadStep(ConsoleFeedback& console) {
    loadRun(console);
}

// The feed as the send would write it, with the settings file's values as the live settings;
// prg.ddd is left in the program directory.
void feedStep(ConsoleFeedback& console) {
    LoadedRun run = loadRun(console);
    const FeedResult feed =
        writeFeedStep(run.state, *run.stock, feedSettingsOf(run.state.settings), console);
    // The counts sentence is written in UTF-8 and converted, because console.line takes
    // windows-1250 and turns it back into UTF-8 itself.
    console.line("Inzerce " + fromFsPath(feed.feedFile) +
                 cp1250::fromUtf8(": vozidel " + std::to_string(feed.counts.vehicles) +
                                  ", fotografií odkazem " +
                                  std::to_string(feed.counts.photosReferenced) + ", vložených " +
                                  std::to_string(feed.counts.photosEmbedded)));
}

// name is matched exactly against the command-line argument; usage is printed after the name
// padded to nine columns.
struct Step {
    std::string_view name;
    void (*run)(ConsoleFeedback&);
    const char* usage; // its line in the usage, UTF-8
};

// The order here is the order of the usage lines, and findStep takes the first match, so a
// repeated name would hide the later entry.
constexpr std::array kSteps{
    Step{"extract", extractStep, "zapíše výměnný soubor ASCII_DLumo.TXT ze skladových tabulek"},
    Step{"load", loadStep, "načte sklad do exportní tabulky jako start okna; vypíše počty vozidel"},
    Step{"feed", feedStep, "load, pak záznamy fotografií, výpis fotohostingu a inzerce prg.ddd"},
    Step{"send", sendStep,
         "load, pak celé odeslání; na dotazy odpoví Ano, na varování jen s --force"},
    Step{"preview", previewStep, "load a inzerce, pak co by odeslání změnilo; nic neodešle"},
    Step{"history", historyStep, "posledních 20 odeslání, nejnovější první"},
};

// Returns a pointer into the static array, valid for the whole run, or nullptr for an unknown
// name; main passes "" when no step follows --batch, which also ends here.
const Step* findStep(std::string_view name) {
    const auto it = std::find_if(kSteps.begin(), kSteps.end(),
                                 [name](const Step& step) { return step.name == name; });
    return it == kSteps.end() ? nullptr : &*it;
}

// The batch mode's error boundary: the error that ends a step is printed under its title.
int runStep(const Step& step, ConsoleFeedback& console) {
    // A false from guarded means the step ended with an error, whose text the second callback has
    // already printed under the batch error title.
    const bool done =
        guarded([&] { step.run(console); },
                [&](const std::string& text) { console.inform(batchErrorTitle(), text); });
    return done ? kBatchOk : kBatchFailed;
}

} // namespace

int runBatch(std::string_view step, bool forced) {
    // Checked before the console is made, so the usage goes to standard output with status 0
    // rather than to standard error.
    if (isHelpOption(step)) {
        printUsage(stdout);
        return kBatchOk;
    }
    ConsoleFeedback console;
    console.setForced(forced);
    const Step* found = findStep(step);
    // An unknown name prints its message through the console and the usage on standard error, and
    // returns 2 without running anything.
    if (found == nullptr) {
        console.line(cp1250::fromUtf8("Neznámý krok dávkového režimu: " + std::string(step)));
        printUsage(stderr);
        return kBatchUnknownStep;
    }
    return runStep(*found, console);
}

bool isHelpOption(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

void printUsage(std::FILE* out) {
    std::fputs("Použití: kobrenta-export CAR-EXP [--batch KROK [--force]]\n"
               "Bez --batch otevře okno. S --batch provede jeden krok bez okna a zprávy, které\n"
               "by okno ukázalo, vypíše na standardní chybový výstup.\n\n"
               "Kroky:\n",
               out);
    for (const Step& step : kSteps) {
        // step.name is a string_view without a terminating zero, so it is copied into a
        // std::string for printf; %-9s pads the longest names (seven letters) to line up the
        // descriptions.
        std::fprintf(out, "  %-9s %s\n", std::string(step.name).c_str(), step.usage);
    }
    std::fputs("\nVolby:\n"
               "  --force   za krokem send: odeslat i inzerci, která by z inzerce stáhla víc\n"
               "            než polovinu dosud inzerovaných vozidel (aspoň pět)\n"
               "  -h, --help  tento návod\n\n"
               "Návratový kód:\n"
               "  0  krok proběhl (u send: archiv uložen na serveru a import potvrzen)\n"
               "  1  krok selhal (chyba je vypsána)\n"
               "  2  neznámý krok\n",
               out);
}

} // namespace kobrenta
