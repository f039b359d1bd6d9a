// The comparison of a send on vehicles as the feed's reader gives them; the reader itself,
// on what the writer writes, is tested with the feed.

#include "tests/support/testutil.h"
#include "workflow/feedchanges.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using test::cp;

namespace {

// A vehicle as the reader gives it: the digests stand for its photos and its other elements.
FeedVehicle car(const std::string& price, std::size_t photoCount = 0, std::uint64_t photos = 0,
                std::uint64_t rest = 0) {
    // The fourth field is 0 for every vehicle built here, so only price, photo count and the two
    // digests can differ between sends.
    return {cp("Škoda Octavia"), price, photoCount, 0, photos, rest};
}

// Vehicles "0", "1", ... of one price.
FeedVehicles numbered(std::size_t count) {
    FeedVehicles vehicles;
    for (std::size_t i = 0; i < count; ++i) {
        // Keys "0" to count-1 share one price, so comparing numbered(a) with numbered(b) for b < a
        // gives only a - b removed vehicles and no changes.
        vehicles[std::to_string(i)] = car("1");
    }
    return vehicles;
}

} // namespace

TEST(FeedChanges, AddedRemovedChangedAndUnchangedByKey) {
    // A stays unchanged, D exists only before, and Č exists only after.
    const FeedVehicles before = {{"A", car("100", 1, 11)},
                                 {"B", car("200", 2, 21)},
                                 {"C", car("300")},
                                 {"D", car("400")},
                                 {"E", car("500", 0, 0, 51)}};
    // B keeps 2 photos but its photo digest goes from 21 to 22, C's price falls from 300 to 290,
    // and E differs only in the rest digest, 51 to 52, so three count as changed and one as a
    // price change.
    const FeedVehicles after = {{"A", car("100", 1, 11)},
                                {"B", car("200", 2, 22)},
                                {"C", car("290")},
                                {"E", car("500", 0, 0, 52)},
                                {cp("Č"), car("10")}};
    const FeedChanges changes = compareFeeds(before, after);
    EXPECT_EQ(changesSummary(changes), cp("Nová: 1, změněná: 3 (cena: 1), stažená z inzerce: 1"));
    // The changed list follows key order B, C, E, which the indexes below rely on.
    ASSERT_EQ(changes.changed.size(), 3u);
    // A new photo digest with the same count still reports the count pair, here 2 and 2.
    EXPECT_EQ(changes.changed[0].photos, std::pair(std::size_t{2}, std::size_t{2}));
    EXPECT_EQ(changes.changed[1].price, std::pair(std::string("300"), std::string("290")));
    EXPECT_TRUE(changes.changed[2].other);
    EXPECT_FALSE(changes.changed[2].price);
    EXPECT_EQ(changesDetails(changes), cp("Nová vozidla (1):\n  Č  Škoda Octavia\n"
                                          "Změněná vozidla (3):\n"
                                          "  B  Škoda Octavia: fotografie (2 -> 2)\n"
                                          "  C  Škoda Octavia: cena 300 -> 290\n"
                                          "  E  Škoda Octavia: další údaje\n"
                                          "Stažená z inzerce (1):\n  D  Škoda Octavia\n"));
}

TEST(FeedChanges, FirstSendAndEmptyPreviousFeed) {
    const FeedVehicles current = {{"A", car("1")}, {"B", car("2")}};
    // Having no record of a previous send is reported differently from a previous send with no
    // vehicles, which counts both current vehicles as new.
    EXPECT_EQ(changesSummary(compareFeeds(std::nullopt, current)),
              cp("První odeslání: o dřívějším odeslání není záznam, všech 2 vozidel bude nových."));
    EXPECT_EQ(changesSummary(compareFeeds(FeedVehicles{}, current)),
              cp("Nová: 2, změněná: 0 (cena: 0), stažená z inzerce: 0"));
}

TEST(FeedChanges, GuardAgainstTakingOffMostOfTheOffer) {
    struct Case {
        std::size_t before, kept;
        bool warned;
    };
    // Exactly half taken off (10 to 5) and 40 of 100 pass, while 5 of 9 and 6 of 6 warn; 4 of 5
    // also passes, so a high share alone in a small offer does not trigger the warning.
    for (const Case c : {Case{10, 5, false}, Case{5, 1, false}, Case{9, 4, true}, Case{6, 0, true},
                         Case{100, 60, false}}) {
        SCOPED_TRACE(std::to_string(c.before) + " kept " + std::to_string(c.kept));
        EXPECT_EQ(takesOffTooMany(compareFeeds(numbered(c.before), numbered(c.kept))), c.warned);
    }
    // The warning names how many vehicles are taken off and out of how many were offered, here 6
    // of 6.
    EXPECT_EQ(takeOffWarning(compareFeeds(numbered(6), FeedVehicles{})),
              cp("Pozor: odesláním bude z inzerce staženo 6 z 6 dosud inzerovaných vozidel. "
                 "Opravdu odeslat?"));
}
