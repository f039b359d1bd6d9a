/*
 * Reads the installation's start files into a RunState, then loads the settings file into it.
 * readStartFiles must run first, because loadStartSettings takes its paths from the directories
 * that readStartFiles resolved.
 */
#include "workflow/startup.h"

#include "base/paths.h"
#include "installation/builtins.h"
#include "installation/servery.h"

#include <filesystem>

namespace kobrenta {

RunState readStartFiles(const std::string& programDir) {
    RunState state;
    state.aliases = Aliases::load(programDir);
    // The directories are resolved only after aliases.ini is loaded, because they are built from
    // those aliases.
    state.directories = resolveDirectories(programDir, state.aliases);
    const Directories& dirs = state.directories;
    // The mode file lies in the export data directory, not the program directory; Passive is used
    // when the file is missing.
    state.transferMode =
        readTransferMode(fsPath(dirs.exportData + kTransferModeFileName), TransferMode::Passive);
    state.clientName =
        readClientName(kClientFileName, fsPath(dirs.settings + kClientFileName), state.clientName);
    state.sellerHeader = readSellerHeader(fsPath(dirs.settings + kSellerHeaderFileName));
    state.photoHostPassword = builtin::photoHostPassword();
    return state;
}

void loadStartSettings(RunState& state) {
    const std::filesystem::path file = fsPath(state.directories.program + kSettingsFileName);
    loadSettings(file, state.settings);
    // Without a settings file the FTP server is the ad server's, which Servery.ini may name.
    if (!std::filesystem::exists(file)) {
        state.settings.ftpServer =
            readServerAddresses(fsPath(state.directories.program + kServerAddressesFileName))
                .adServerFtpHost;
    }
}

} // namespace kobrenta
