#pragma once

// The parts of the start sequence that need no window: the small files of the installation,
// the directories, the settings file and the stock import. The window runs them when it is
// first shown; the batch mode runs them in the same order.

#include "installation/aliases.h"
#include "installation/directories.h"
#include "installation/installationfiles.h"
#include "installation/settings.h"
#include "transfer/ftpconnection.h"

#include <chrono>
#include <string>

namespace kobrenta {

// What the program holds for its whole run once the start files are read.
struct RunState {
    Directories directories;
    Aliases aliases;
    TransferMode transferMode = TransferMode::Passive;
    std::string clientName;
    SellerHeader sellerHeader;
    std::string photoHostPassword;
    Settings settings;
    // How long any wait on an FTP server may last (tests shorten it).
    std::chrono::seconds serverWaitLimit = FtpConnection::kDefaultWaitLimit;
};

// Reads the transfer mode, the client name and the seller header, fixes the directories,
// makes the photo host's password readable and reads aliases.ini. Missing files leave their
// defaults; an aliases.ini with a bad code page throws Error.
RunState readStartFiles(const std::string& programDir);

// Loads Kobrenta.ddd into `state.settings` (see loadSettings: a limit that is no whole number
// throws Error and leaves the settings half read).
void loadStartSettings(RunState& state);

} // namespace kobrenta
