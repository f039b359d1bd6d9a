/*
 * Works out what a send would change on the ad server and builds the texts that report it. The new
 * feed is compared with the newest readable stored archive; without one, it falls back to the
 * recorded vehicle count, or to an unknown basis. compareWithStored reads the archives on a second
 * thread while it takes the new feed from its record or file. compareFeeds then sorts vehicles by
 * key into added, changed and removed lists. The summary, details, takesOffTooMany and
 * takeOffWarning only read a finished FeedChanges, so they run after one of the compare functions.
 */
#include "workflow/feedchanges.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/error.h"
#include "feed/feedrecord.h"

#include <future>

namespace kobrenta {
namespace {

// Converts a UTF-8 literal to windows-1250 bytes, so literals can be joined with keys, titles and
// error messages in the same encoding.
std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

} // namespace

namespace {

// Returns nothing when price, photos and all other elements are equal, so an unchanged vehicle
// never reaches the changed list. The title kept is always the new feed's.
std::optional<ChangedVehicle> changeOf(const std::string& key, const FeedVehicle& before,
                                       const FeedVehicle& after) {
    ChangedVehicle change{key, after.title, std::nullopt, std::nullopt, after.rest != before.rest};
    if (after.price != before.price) {
        change.price = std::pair(before.price, after.price);
    }
    // A changed photo list with an unchanged count still counts as a photo change. The pair then
    // shows the same number twice, e.g. 4 -> 4.
    if (after.photos != before.photos || after.photoCount != before.photoCount) {
        change.photos = std::pair(before.photoCount, after.photoCount);
    }
    if (!change.price && !change.photos && !change.other) {
        return std::nullopt;
    }
    return change;
}

} // namespace

// Without a previous feed the comparison runs against an empty map. Every current vehicle then
// lands in added, none in changed or removed, and previousCount is 0.
FeedChanges compareFeeds(const std::optional<FeedVehicles>& previous, const FeedVehicles& current) {
    FeedChanges changes;
    changes.basis = previous ? ChangesBasis::Archive : ChangesBasis::FirstSend;
    changes.counts = countsOf(current);
    const FeedVehicles none;
    const FeedVehicles& before = previous ? *previous : none;
    changes.previousCount = before.size();
    for (const auto& [key, vehicle] : current) {
        const auto old = before.find(key);
        if (old == before.end()) {
            changes.added.emplace_back(key, vehicle.title);
        } else if (auto change = changeOf(key, old->second, vehicle)) {
            changes.changed.push_back(std::move(*change));
        }
    }
    // Removed vehicles take their title from the older feed, since the current one no longer holds
    // them.
    for (const auto& [key, vehicle] : before) {
        if (!current.contains(key)) {
            changes.removed.emplace_back(key, vehicle.title);
        }
    }
    return changes;
}

namespace {

// The feed of the newest archive that can be read, and why a newer one could not.
struct ArchivedFeed {
    // Nothing when no archive in the list could be read.
    std::optional<FeedVehicles> vehicles;
    // The message of the first archive that failed, which is the newest failure because the list
    // runs newest first. It stays empty when the first archive tried was read.
    std::string unreadable;
};

// A file in place of a kept archive is read only when it is a regular file of the size the
// archive was written with.
void requireAsKept(const KeptArchive& archive) {
    // symlink_status does not follow links, so a symbolic link in the archive's place is not a
    // regular file and is refused. The error code overloads keep these checks from throwing
    // filesystem errors.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(archive.file, error);
    if (!std::filesystem::exists(status)) {
        throw Error(text("Archiv ") + shownPath(archive.file) + text(" chybí."));
    }
    if (!std::filesystem::is_regular_file(status) ||
        (archive.bytes && static_cast<std::int64_t>(
                              std::filesystem::file_size(archive.file, error)) != *archive.bytes)) {
        throw Error(text("Archiv ") + shownPath(archive.file) +
                    text(" není takový, jaký byl zapsán (je zkrácený nebo nahrazený)."));
    }
}

// The vehicles of an archive's feed as its record gives them; nothing when it has no sound
// record of its send (the archive is then read).
std::optional<FeedVehicles> recordedFeed(const KeptArchive& archive) {
    if (archive.record.empty()) {
        return std::nullopt;
    }
    std::optional<FeedRecord> record = readFeedRecord(archive.record);
    // A record whose vehicle count differs from the count the history kept for that send is not
    // trusted, and the archive file itself is read instead.
    if (!record || (archive.vehicles && record->vehicles.size() != *archive.vehicles)) {
        return std::nullopt;
    }
    return std::move(record->vehicles);
}

// Tries the archives newest first and returns at the first one that passes requireAsKept and
// yields a feed. An Error from any step moves on to the next, older archive. When all fail,
// vehicles stays empty and unreadable holds the first failure's message.
ArchivedFeed newestReadable(const std::vector<KeptArchive>& archives) {
    ArchivedFeed found;
    for (const KeptArchive& archive : archives) {
        try {
            requireAsKept(archive);
            found.vehicles = recordedFeed(archive);
            if (!found.vehicles) {
                found.vehicles = readArchivedFeed(archive.file);
            }
            return found;
        } catch (const Error& error) {
            if (found.unreadable.empty()) {
                found.unreadable = error.what();
            }
        }
    }
    return found;
}

// No archive can be read: the recorded count of the last send is all there is to go by.
FeedChanges compareWithCount(const StoredFeeds& stored, const FeedVehicles& current) {
    // No count, no archive and no reported damage means nothing was ever stored, so this is
    // treated as a first send.
    if (!stored.lastCount && stored.archives.empty() && stored.unknown.empty()) {
        return compareFeeds(std::nullopt, current);
    }
    FeedChanges changes;
    // A recorded count gives the Counts basis. Without one, the basis is Unknown and previousCount
    // is 0. Either way the added, changed and removed lists stay empty.
    changes.basis = stored.lastCount ? ChangesBasis::Counts : ChangesBasis::Unknown;
    changes.counts = countsOf(current);
    changes.previousCount = stored.lastCount.value_or(0);
    return changes;
}

} // namespace

FeedChanges compareWithStored(const StoredFeeds& stored, const std::filesystem::path& feed) {
    // The lambda holds stored by reference. This is sound because get() is called before
    // returning, and if reading the feed throws, the destructor of a std::async future still waits
    // for the thread.
    auto previous = std::async(std::launch::async, [&] { return newestReadable(stored.archives); });
    std::optional<FeedRecord> record = recordOfFeed(feed);
    // The new feed's record is used when there is one; otherwise the feed file itself is parsed.
    const FeedVehicles current = record ? std::move(record->vehicles) : readFeedFile(feed);
    const ArchivedFeed archived = previous.get();
    FeedChanges changes = archived.vehicles ? compareFeeds(archived.vehicles, current)
                                            : compareWithCount(stored, current);
    changes.lastCount = stored.lastCount;
    // An archive's read failure is reported in preference to the history's own damage reason,
    // which shows only when no archive failed.
    changes.unreadable = archived.unreadable.empty() ? stored.unknown : archived.unreadable;
    return changes;
}

FeedChanges compareWithArchive(const std::optional<std::filesystem::path>& archive,
                               const std::filesystem::path& feed) {
    StoredFeeds stored;
    if (archive) {
        // A lone archive with no known size, record or count. requireAsKept then only checks that
        // it is a regular file, and its contents are always read.
        stored.archives.push_back({*archive, std::nullopt, {}, std::nullopt});
    }
    return compareWithStored(stored, feed);
}

namespace {

// Counts the changed vehicles with a price change for the bracketed figure: 5 changed, 2 of them
// priced, gives "změněná: 5 (cena: 2)".
std::string comparisonSummary(const FeedChanges& changes) {
    std::size_t priced = 0;
    for (const ChangedVehicle& change : changes.changed) {
        priced += change.price ? 1 : 0;
    }
    std::string summary = text("Nová: ") + std::to_string(changes.added.size()) +
                          text(", změněná: ") + std::to_string(changes.changed.size()) +
                          text(" (cena: ") + std::to_string(priced) +
                          text("), stažená z inzerce: ") + std::to_string(changes.removed.size());
    // With the Archive basis, a non-empty unreadable means an older archive was compared with, so
    // the summary says so and gives the reason.
    if (!changes.unreadable.empty()) {
        summary += text("\nPorovnáno se starším odesláním, archiv posledního nelze přečíst: ") +
                   changes.unreadable;
    }
    return summary;
}

// Why the archive of the last send was not compared with, as a sentence.
std::string unreadableReason(const FeedChanges& changes) {
    if (changes.unreadable.empty()) {
        return text("Archiv posledního odeslání chybí.");
    }
    // Adds a full stop only when the message lacks one, so it reads as a sentence before the
    // Counts text that follows.
    return changes.unreadable.ends_with('.') ? changes.unreadable : changes.unreadable + ".";
}

} // namespace

std::string changesSummary(const FeedChanges& changes) {
    // Archive leaves the switch to reach the full comparison summary below.
    switch (changes.basis) {
    case ChangesBasis::FirstSend:
        return text("První odeslání: o dřívějším odeslání není záznam, všech ") +
               std::to_string(changes.added.size()) + text(" vozidel bude nových.");
    case ChangesBasis::Counts:
        return cp1250::fromUtf8(czech::kChangesUnknown) + unreadableReason(changes) +
               text(" Naposledy odesláno vozidel: ") + std::to_string(changes.previousCount) +
               text(", nyní: ") + std::to_string(changes.counts.vehicles) + ".";
    case ChangesBasis::Unknown:
        return cp1250::fromUtf8(czech::kChangesUnknown) + unreadableReason(changes);
    case ChangesBasis::Archive:
        break;
    }
    return comparisonSummary(changes);
}

namespace {

// The heading arrives as UTF-8 and is converted; keys and titles are appended as they are.
std::string listOf(const char* heading,
                   const std::vector<std::pair<std::string, std::string>>& vehicles) {
    std::string list = text(heading) + " (" + std::to_string(vehicles.size()) + "):\n";
    for (const auto& [key, title] : vehicles) {
        list += "  " + key + "  " + title + "\n";
    }
    return list;
}

std::string changeLine(const ChangedVehicle& change) {
    std::string line = "  " + change.key + "  " + change.title + ":";
    if (change.price) {
        line += text(" cena ") + change.price->first + " -> " + change.price->second + ";";
    }
    if (change.photos) {
        line += text(" fotografie (") + std::to_string(change.photos->first) + " -> " +
                std::to_string(change.photos->second) + ");";
    }
    if (change.other) {
        line += text(" další údaje;");
    }
    // Each part above ends in ';', and that last character becomes the line break. For example, "
    // K1  Title: cena 100 -> 120; další údaje;" becomes "...další údaje\n". changeOf ensures at
    // least one part is present.
    line.back() = '\n';
    return line;
}

} // namespace

std::string changesDetails(const FeedChanges& changes) {
    std::string details = listOf("Nová vozidla", changes.added);
    // Changed vehicles get their own heading, because their lines come from changeLine rather than
    // listOf.
    details += text("Změněná vozidla (") + std::to_string(changes.changed.size()) + "):\n";
    for (const ChangedVehicle& change : changes.changed) {
        details += changeLine(change);
    }
    return details + listOf("Stažená z inzerce", changes.removed);
}

namespace {

// Both conditions must hold. 5 of 9 trips it (10 > 9), 5 of 10 does not (10 > 10 is false), and 4
// of 4 never does.
bool tooMany(std::size_t takenOff, std::size_t before) {
    return takenOff >= 5 && takenOff * 2 > before;
}

// At least this many of the last send's vehicles go, whichever they are.
std::size_t takenOffByCount(const FeedChanges& changes) {
    const std::size_t before = changes.lastCount.value_or(0);
    // Subtracts only when the count fell, so a growing feed gives 0 instead of wrapping around.
    // For example, 20 recorded and 8 now gives 12.
    return before > changes.counts.vehicles ? before - changes.counts.vehicles : 0;
}

bool tooManyByComparison(const FeedChanges& changes) {
    return tooMany(changes.removed.size(), changes.previousCount);
}

// The recorded count catches what an older archive, compared in place of the last one,
// would hide.
bool tooManyByCount(const FeedChanges& changes) {
    // Without a recorded count this check never fires.
    return changes.lastCount && tooMany(takenOffByCount(changes), *changes.lastCount);
}

} // namespace

bool takesOffTooMany(const FeedChanges& changes) {
    // The Unknown basis always asks for confirmation, since nothing bounds how many vehicles would
    // go.
    return changes.basis == ChangesBasis::Unknown || tooManyByComparison(changes) ||
           tooManyByCount(changes);
}

std::string takeOffWarning(const FeedChanges& changes) {
    if (changes.basis == ChangesBasis::Unknown) {
        return text("Pozor: historie odesílání nedovoluje zjistit, kolik vozidel bude "
                    "odesláním staženo z inzerce. Opravdu odeslat?");
    }
    // The count figures are used only when the comparison alone would not warn. Under the Counts
    // basis the removed list is empty, so 12 of 20 from the count is what the message shows.
    const bool byCount = !tooManyByComparison(changes) && tooManyByCount(changes);
    const std::size_t takenOff = byCount ? takenOffByCount(changes) : changes.removed.size();
    const std::size_t before = byCount ? *changes.lastCount : changes.previousCount;
    return text("Pozor: odesláním bude z inzerce staženo ") + std::to_string(takenOff) + " z " +
           std::to_string(before) + text(" dosud inzerovaných vozidel. Opravdu odeslat?");
}

} // namespace kobrenta
