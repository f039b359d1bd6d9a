#pragma once

// The feed writer: prg.ddd, the XML document the ad server imports. A line-by-line text of
// fixed lines with the values spliced in, windows-1250 bytes, CR LF after every line: the
// dealer's login, the seller header and one car element for every marked vehicle that the
// vehicle query shows, each with its equipment codes and its photos, referenced on the photo
// host or embedded in Base64.

#include "feed/feedsettings.h"
#include "installation/installationfiles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kobrenta {

class VehicleQuery;

inline constexpr const char* kFeedFileName = "prg.ddd";
inline constexpr const char* kEmbeddedPhotoFileName = "Obr.b64";

struct FeedInput {
    FeedSettings settings;
    SellerHeader seller;
    std::string clientName;   // as read; lower-cased in the photo addresses
    std::string photoBaseUrl; // the photo host's web address, ends in "/"
    std::string programDir;   // prg.ddd, Obr.b64 and the two photo lists; ends in "/"
};

struct FeedCounts {
    std::size_t vehicles = 0;
    std::size_t photosReferenced = 0;
    std::size_t photosEmbedded = 0;
    // Vehicles written whose texts held bytes that windows-1250 leaves unassigned; the feed
    // carries "?" in their place.
    std::size_t vehiclesWithUnassignedBytes = 0;
    // Vehicles written without a shown photo that could not be embedded (see
    // isEmbeddablePhoto), each as its order number and name ("A101 Škoda Octavia").
    std::vector<std::string> vehiclesWithUnreadablePhotos;
};

// Writes prg.ddd in the program directory through a temporary file and a rename, walking the
// query from its first row to its end (it is left there), with its display updates suspended.
// A shown photo that cannot be embedded is left out, as a missing one is, and its vehicle
// counted. Throws Error when prg.ddd or Obr.b64 fails, or a photo fails while it is read;
// an older prg.ddd then stays whole.
FeedCounts writeFeed(VehicleQuery& query, const FeedInput& input);

} // namespace kobrenta
