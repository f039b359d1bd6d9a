#pragma once

// The feed step that the send command, the window's hidden buttons and the batch step "feed"
// share: the photo records refresh, the photo host listing and the feed writer, in that order.

#include "feed/feedformat.h"
#include "feed/feedsettings.h"
#include "feed/photolists.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kobrenta {

class Feedback;
class OpenStock;
struct RunState;
struct Settings;

struct FeedResult {
    FeedCounts counts;              // of the marked vehicles written
    std::filesystem::path feedFile; // prg.ddd in the program directory
};

// The feed settings as the settings file holds them (the batch mode's live settings).
FeedSettings feedSettingsOf(const Settings& settings);

// Refreshes the photo records, lists the photo host and writes prg.ddd. The listing's
// warnings go to `feedback`, and so do, once each, the vehicles whose texts held bytes that
// windows-1250 leaves unassigned and those whose photos could not be read. Throws Error, before
// prg.ddd is touched, when the photo host cannot be reached or refuses the login, and when prg.ddd
// or a working file cannot be written (an older prg.ddd then stays whole).
FeedResult writeFeedStep(const RunState& state, OpenStock& stock, const FeedSettings& settings,
                         Feedback& feedback);

// The first two parts alone, for the window's buttons that run them. The refresh returns the
// photo host and the client name it read; the listing needs them. The listing warns through
// `feedback` and throws Error when it cannot connect; a failed listing only warns.
PhotoHostNames refreshPhotoRecordsStep(const RunState& state, const FeedSettings& settings);
void listPhotoHostStep(const RunState& state, const PhotoHostNames& names,
                       const FeedSettings& settings, Feedback& feedback);

// The warnings of the feed's findings: the number of vehicles with unassigned bytes, and
// the vehicles (windows-1250 names) with photos left out.
std::string unassignedBytesWarning(std::size_t vehicles);
std::string unreadablePhotosWarning(const std::vector<std::string>& vehicles);

// The texts of the listing's two warnings.
std::string photoHostConnectWarning();
std::string photoHostListingWarning();

} // namespace kobrenta
