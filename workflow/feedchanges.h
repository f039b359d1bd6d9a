#pragma once

// What a send changes on the ad server: the new feed against the feed last stored there, by
// vehicle key, as the feed's reader gives them.

#include "feed/feedreader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kobrenta {

struct ChangedVehicle {
    std::string key;
    std::string title;
    std::optional<std::pair<std::string, std::string>> price;  // old and new, when it changed
    std::optional<std::pair<std::size_t, std::size_t>> photos; // old and new count, when changed
    bool other = false;                                        // any other element changed
};

// An archive the history wrote, and its size then: a file of another size in its place is
// cut or somebody else's, and is never read. The record of its feed (feedrecord.h), where the
// history kept one, stands in for reading it.
struct KeptArchive {
    std::filesystem::path file;
    std::optional<std::int64_t> bytes;   // nothing: any size
    std::filesystem::path record;        // empty: none
    std::optional<std::size_t> vehicles; // of its send, as the history recorded them
};

// What the history knows of the feed last stored on the server.
struct StoredFeeds {
    // The archives of earlier stored sends that the history itself wrote, the newest first.
    std::vector<KeptArchive> archives;
    // How many vehicles the last stored send carried, as the history recorded it.
    std::optional<std::size_t> lastCount;
    // Why the history cannot tell what was stored (it is damaged); "" when it can.
    std::string unknown;
};

// What the new feed is compared with.
enum class ChangesBasis {
    FirstSend, // nothing was stored before: every vehicle counts as new
    Archive,   // the feed of an archive the history kept
    Counts,    // no archive could be read: the count of the last stored send
    Unknown,   // earlier sends were stored, but the history cannot tell what they carried
};

struct FeedChanges {
    ChangesBasis basis = ChangesBasis::Archive;
    std::string unreadable;               // why the last send's archive could not be read
    std::optional<std::size_t> lastCount; // vehicles of the last stored send, as recorded
    FeedCounts counts;                    // of the new feed
    std::size_t previousCount = 0;        // of the feed compared with
    std::vector<std::pair<std::string, std::string>> added;   // key, title
    std::vector<std::pair<std::string, std::string>> removed; // key, title
    std::vector<ChangedVehicle> changed;
};

// `previous` is nothing before the first send.
FeedChanges compareFeeds(const std::optional<FeedVehicles>& previous, const FeedVehicles& current);

// The new feed file against the newest of the stored archives that can be read; without
// one, against the recorded count. Each side goes by its record where it has a sound one (the
// new feed's written with it, an archive's kept by the history) and is read only where not;
// the two are read side by side, the archives on a thread of their own: inflating them is
// the slow half.
FeedChanges compareWithStored(const StoredFeeds& stored, const std::filesystem::path& feed);
// The same against one archive (nothing before the first send).
FeedChanges compareWithArchive(const std::optional<std::filesystem::path>& archive,
                               const std::filesystem::path& feed);

// "Nová: 3, změněná: 5 (cena: 2), stažená z inzerce: 1", or the first send's text.
std::string changesSummary(const FeedChanges& changes);
// The lists behind the summary, one vehicle a line.
std::string changesDetails(const FeedChanges& changes);

// The guard against emptying the offer by mistake: more than half of the vehicles on the
// server, and at least five, would be taken off, by the comparison or by the recorded count
// of the last send; or the history cannot tell how many.
bool takesOffTooMany(const FeedChanges& changes);
std::string takeOffWarning(const FeedChanges& changes);

} // namespace kobrenta
