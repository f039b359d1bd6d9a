#pragma once

// What a send changes on the ad server: the new feed against the feed last stored there, by
// vehicle key. Both feeds are read as a stream, so one with embedded photos (hundreds of
// megabytes) is never held whole; of each vehicle only its key, title, price and digests of
// its photos and of its other elements are kept.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// One vehicle of a feed, as the comparison needs it. Texts are windows-1250.
struct FeedVehicle {
    std::string title; // make and model
    std::string price;
    std::vector<std::string> photos; // a digest per photo, in their order
    std::size_t embeddedPhotos = 0;  // of them sent as Base64
    std::string rest;                // a digest of every other element
};

using FeedVehicles = std::map<std::string, FeedVehicle>; // by key (`id`)

// What a feed carries, as the send history counts it.
struct FeedCounts {
    std::size_t vehicles = 0;
    std::size_t photosReferenced = 0;
    std::size_t photosEmbedded = 0;
};

FeedCounts countsOf(const FeedVehicles& vehicles);

// Reads a feed given in blocks of any size; throws Error when it is no well-formed feed.
class FeedScanner {
public:
    FeedScanner();
    ~FeedScanner();
    FeedScanner(const FeedScanner&) = delete;
    FeedScanner& operator=(const FeedScanner&) = delete;

    void add(std::string_view block);
    // The vehicles of the whole feed; throws Error when the feed ended early.
    FeedVehicles finish();

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

FeedVehicles readFeedFile(const std::filesystem::path& feed);
// The feed inside an archive of the send history: its one ".xml" entry.
FeedVehicles readArchivedFeed(const std::filesystem::path& archive);

struct ChangedVehicle {
    std::string key;
    std::string title;
    std::optional<std::pair<std::string, std::string>> price;  // old and new, when it changed
    std::optional<std::pair<std::size_t, std::size_t>> photos; // old and new count, when changed
    bool other = false;                                        // any other element changed
};

struct FeedChanges {
    bool firstSend = false; // nothing was stored before: every vehicle counts as new
    FeedCounts counts;      // of the new feed
    std::size_t previousCount = 0;
    std::vector<std::pair<std::string, std::string>> added;   // key, title
    std::vector<std::pair<std::string, std::string>> removed; // key, title
    std::vector<ChangedVehicle> changed;
};

// `previous` is nothing before the first send.
FeedChanges compareFeeds(const std::optional<FeedVehicles>& previous, const FeedVehicles& current);

// The new feed file against the feed inside the archive last stored (nothing before the
// first send). The two are read side by side, the archive on a thread of its own: inflating
// it is the slow half.
FeedChanges compareWithArchive(const std::optional<std::filesystem::path>& archive,
                               const std::filesystem::path& feed);

// "Nová: 3, změněná: 5 (cena: 2), stažená z inzerce: 1", or the first send's text.
std::string changesSummary(const FeedChanges& changes);
// The lists behind the summary, one vehicle a line.
std::string changesDetails(const FeedChanges& changes);

// The guard against emptying the offer by mistake: more than half of the vehicles on the
// server, and at least five, would be taken off.
bool takesOffTooMany(const FeedChanges& changes);
std::string takeOffWarning(const FeedChanges& changes);

} // namespace kobrenta
