#include "workflow/startup.h"

#include "base/paths.h"
#include "installation/builtins.h"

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

} // namespace kobrenta
