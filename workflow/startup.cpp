#include "workflow/startup.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "installation/builtins.h"
#include "stock/extraction.h"
#include "stock/interchange.h"
#include "stock/loader.h"
#include "stock/vehiclequery.h"

namespace kobrenta {

RunState readStartFiles(const std::string& programDir) {
    RunState state;
    state.aliases = Aliases::load(programDir);
    state.directories = resolveDirectories(programDir, state.aliases);
    const Directories& dirs = state.directories;
    state.transferMode =
        readTransferMode(fsPath(dirs.exportData + kTransferModeFileName), TransferMode::Passive);
    state.clientName =
        readClientName(kClientFileName, fsPath(dirs.settings + kClientFileName), state.clientName);
    state.sellerHeader = readSellerHeader(fsPath(dirs.settings + kSellerHeaderFileName));
    state.photoHostPassword = builtin::photoHostPassword();
    return state;
}

void loadStartSettings(RunState& state) {
    loadSettings(fsPath(state.directories.program + kSettingsFileName), state.settings);
}

void importStock(const RunState& state, ExportTable& table, VehicleQuery& query) {
    extractStock(state.directories, state.aliases);
    loadInterchangeFile(fsPath(state.directories.program + std::string(kInterchangeFileName)),
                        table, query);
}

std::size_t countMarked(VehicleQuery& query) {
    std::size_t marked = 0;
    for (query.first(); !query.eof(); query.next()) {
        marked += query.isYes("OZNACENO") ? 1 : 0;
    }
    query.first();
    return marked;
}

std::string selectedCountText(std::size_t marked) {
    return std::to_string(marked) + cp1250::fromUtf8("   vybráno ");
}

std::string totalCountText(std::size_t total) {
    return std::to_string(total) + "    celkem ";
}

std::string limitWarningText(int selectionLimit) {
    return cp1250::fromUtf8("POZOR - Došlo k překročení přednastaveného limitu počtu (max. ") +
           std::to_string(selectionLimit) + cp1250::fromUtf8(") vozidel pro odeslání na Kobrenta");
}

std::string warningTitle() {
    return cp1250::fromUtf8("Varování ...");
}

} // namespace kobrenta
