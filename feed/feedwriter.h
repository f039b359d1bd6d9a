#pragma once

// The feed writer: prg.ddd, the XML document the ad server imports. A line-by-line text of
// fixed lines with the values spliced in, windows-1250 bytes, CR LF after every line: the
// dealer's login, the seller header and one car element for every vehicle it is given, each
// with its equipment codes and its photos, referenced on the photo host or embedded in
// Base64. The feed's reader (feedreader.h) reads it back by the names in feedformat.h.

#include "feed/feedformat.h"
#include "feed/feedsettings.h"
#include "installation/installationfiles.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kobrenta {

class ExportRecord;
class VehicleQuery;

inline constexpr const char* kFeedFileName = "prg.ddd";
inline constexpr const char* kEmbeddedPhotoFileName = "Obr.b64";

struct FeedInput {
    FeedSettings settings;
    SellerHeader seller;
    std::string clientName;   // as read; lower-cased in the photo addresses
    std::string photoBaseUrl; // the photo host's web address, ends in "/"
    std::string programDir;   // prg.ddd, its record, Obr.b64 and the photo lists; ends in "/"
};

// What the writer wrote, and what it mended or left out on its own.
struct WrittenFeed {
    FeedCounts counts;
    // Vehicles written whose texts held bytes that windows-1250 leaves unassigned; the feed
    // carries "?" in their place.
    std::size_t vehiclesWithUnassignedBytes = 0;
    // Vehicles written without a shown photo that could not be embedded (see
    // isEmbeddablePhoto), each as its order number and name ("A101 Škoda Octavia").
    std::vector<std::string> vehiclesWithUnreadablePhotos;
};

// The vehicles of a feed: hands each, in the feed's order, to `visit`.
using FeedRows = std::function<void(const std::function<void(const ExportRecord&)>& visit)>;

// The marked vehicles among those the query shows, in its order, read without moving its
// current row: the window's grid stays on the vehicle the dealer left it on while the feed
// is written. The query must outlive the rows; a closed query is an Error, never an empty
// feed.
FeedRows markedRows(const VehicleQuery& query);

// Writes prg.ddd in the program directory through a temporary file and a rename, one car
// element for each of `rows`, and its record prg.rec (feedrecord.h) beside it. A shown photo that
// cannot be embedded is left out, as a missing one is, and its vehicle counted. Throws Error when
// prg.ddd or Obr.b64 fails, or a photo fails while it is read; an older prg.ddd then stays whole.
WrittenFeed writeFeed(const FeedRows& rows, const FeedInput& input);

} // namespace kobrenta
