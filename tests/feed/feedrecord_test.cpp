// The record of a feed as a file: what it writes reads back, and whatever is damaged in it
// reads as no record at all (the feed is then read instead). That the writer's record gives
// what the reader reads is tested with the reader.

#include "feed/feedrecord.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using namespace kobrenta::test;
namespace fs = std::filesystem;

namespace {

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

TEST(FeedRecord, ReadsBackWhatItWroteAndNothingThatIsDamaged) {
    const FeedRecord record{{123, 45, 1'700'000'000'123'456'789},
                            {{"A\t\\1\n", {cp("Škoda\r\\t"), "1 000", 6, 2, ~0ULL, 0}},
                             {"", {}},
                             {"B", {"Tatra", "", 1, 1, 0x0123456789abcdefULL, 42}}}};
    const std::string text = recordText(record);
    EXPECT_EQ(parseRecord(text), record);

    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"the last line end missing", text.substr(0, text.size() - 1)},
        {"cut at a line", text.substr(0, text.rfind("end"))},
        {"cut within a vehicle", text.substr(0, text.find("\nB\t") + 3) + "\n"},
        {"another version", replaced(text, "record 1", "record 2")},
        {"fewer vehicles counted", replaced(text, "vehicles 3", "vehicles 2")},
        {"more vehicles counted", replaced(text, "vehicles 3", "vehicles 4")},
        {"a short digest", replaced(text, "0123456789abcdef", "123456789abcdef")},
        {"a digest not hexadecimal", replaced(text, "0123456789abcdef", "0123456789abcdeg")},
        {"an unknown escape", replaced(text, "A\\t\\\\1", "A\\q\\\\1")},
        {"an escape cut off", replaced(text, "A\\t\\\\1\\n", "A\\t\\\\1\\")},
        {"more embedded than photos", replaced(text, "\t1\t1\t", "\t1\t2\t")},
        {"a negative count", replaced(text, "\t1\t1\t", "\t-1\t1\t")},
        {"a field missing", replaced(text, "Tatra\t", "")},
        {"a key twice", replaced(text, "\nB\t", "\n\t")},
        {"the feed's size not a number", replaced(text, "feed 123", "feed 12x")},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parseRecord(bytes), std::nullopt);
    }
}

// A record goes by the file it was written for, and one that cannot be read is no record.
TEST(FeedRecord, ARecordStandsForItsFeedAsItWasWritten) {
    TempDir dir;
    const fs::path feed = dir.write("prg.ddd", "<cars/>");
    EXPECT_EQ(recordPathOf(feed), dir / "prg.rec");
    const FeedRecord record{identityOf(feed).value(), {{"A", {"Tatra", "1", 0, 0, 1, 2}}}};
    writeFeedRecord(recordPathOf(feed), record);
    EXPECT_EQ(readFeedRecord(dir / "prg.rec"), record);
    EXPECT_EQ(recordOfFeed(feed), record);

    writeBytes(feed, "<cars></cars>"); // another feed in its place
    EXPECT_EQ(recordOfFeed(feed), std::nullopt);
    fs::remove(feed);
    EXPECT_EQ(recordOfFeed(feed), std::nullopt);
    fs::remove(dir / "prg.rec");
    fs::create_directory(dir / "prg.rec");
    EXPECT_EQ(readFeedRecord(dir / "prg.rec"), std::nullopt);
    EXPECT_EQ(readFeedRecord(dir / "missing.rec"), std::nullopt);
}

} // namespace
