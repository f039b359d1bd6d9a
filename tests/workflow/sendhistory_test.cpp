/*
 * Tests SendHistory, which keeps copies of sent archives with their feed records, trims them to
 * the newest 30, appends CSV lines, and backs compareWithStored when a new feed is checked against
 * what was sent. The helpers build records at fixed offsets from one base time, fill the history's
 * folder with files of other origin, and pack feeds with the external zip tool. Each test builds a
 * fresh temporary directory and a SendHistory on it. The tests then damage or replace archives,
 * records, the index or the folder itself, and check the outcome. They also check that files the
 * history did not write are left byte for byte as they were.
 */
#include "feed/feedrecord.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "workflow/sendhistory.h"

#include <QProcess>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace kobrenta;
namespace fs = std::filesystem;

namespace {

// Every record starts at 2026-12-12 20:00:00 plus `second`, so recordAt(31, …) is stored as
// "2026-12-12_20-00-31.zip". Only Imported gets HTTP 200; the other results carry 0, which the
// expected CSV lines show as an empty last column.
SendRecord recordAt(int second, SendResult result) {
    SendRecord record;
    record.time = QDateTime(QDate(2026, 12, 12), QTime(20, 0, 0)).addSecs(second);
    record.vehicles = 3;
    record.photosReferenced = 4;
    record.photosEmbedded = 5;
    record.archiveBytes = 1234;
    record.uploadSeconds = 2.25;
    record.result = result;
    record.httpStatus = result == SendResult::Imported ? 200 : 0;
    return record;
}

} // namespace

// The name and bytes of every file below `folder` (through a link to it, too).
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // directory_iterator is not recursive, so only the folder's top-level entries are listed,
    // keyed by bare file name.
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = test::readBytes(entry.path());
    }
    return files;
}

// Files of the dealer's own in the history's folder: backups named as he likes, and one named
// as the history names its archives but by a clock that ran ahead.
void writeForeignFiles(const fs::path& folder) {
    fs::create_directories(folder);
    // Zero-padded so that the names sort in number order: zaloha-01 through zaloha-40.
    for (int i = 1; i <= 40; ++i) {
        test::writeBytes(
            folder / ("zaloha-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".zip"),
            "backup " + std::to_string(i));
    }
    // By name, the 2099 file sorts after every archive these tests store and the 2000 file sorts
    // before them. A history that ranked its archives by the names in the folder would take the
    // first as newest and trim the second as oldest, yet the tests expect both to stay unchanged.
    test::writeBytes(folder / "2099-01-01_00-00-00.zip", "from the future");
    test::writeBytes(folder / "2000-01-01_00-00-00.zip", "from the past");
}

// The 30 newest archives of its own stay, whatever else the folder holds; the CSV keeps
// every line.
TEST(SendHistory, KeepsTheNewestArchivesAndEveryLine) {
    test::TempDir dir;
    test::writeBytes(dir / "prg.zip", "archive");
    const fs::path feed = dir.write("prg.ddd", "<cars/>");
    // The feed gets a record with its identity and an empty content list, so keepArchive has a
    // record to store beside each archive.
    writeFeedRecord(dir / "prg.rec", {identityOf(feed).value(), {}});
    SendHistory history(dir.dir());
    writeForeignFiles(history.folder());
    const auto foreign = filesIn(history.folder());
    // 32 sends at seconds 0..31 exceed the 30 kept, so the archives of seconds 0 and 1 must be
    // trimmed.
    for (int i = 0; i < 32; ++i) {
        history.keepArchive(recordAt(i, SendResult::Imported), dir / "prg.zip", feed);
        history.addLine(recordAt(i, SendResult::Imported));
    }
    // A failed send writes a line but keeps no archive, so it is newest in the CSV but absent from
    // the archive list.
    history.addLine(recordAt(40, SendResult::Failed));

    const StoredFeeds stored = history.storedFeeds();
    ASSERT_EQ(stored.archives.size(), 30u);
    // The list is ordered newest first: second 31 comes first and second 2 comes last.
    EXPECT_EQ(stored.archives.front().file, history.folder() / "2026-12-12_20-00-31.zip");
    EXPECT_EQ(stored.archives.back().file, history.folder() / "2026-12-12_20-00-02.zip");
    // Every record built here has 3 vehicles, so 3 is the only value this can take.
    EXPECT_EQ(stored.lastCount, 3u);
    EXPECT_FALSE(fs::exists(history.folder() / "2026-12-12_20-00-01.zip"));
    // Each archive's record goes with it.
    EXPECT_FALSE(fs::exists(history.folder() / "2026-12-12_20-00-01.rec"));
    for (const KeptArchive& archive : stored.archives) {
        EXPECT_EQ(archive.record, fs::path(archive.file).replace_extension(".rec"));
        EXPECT_TRUE(readFeedRecord(archive.record)) << archive.record;
    }
    auto left = filesIn(history.folder());
    for (const auto& [name, bytes] : foreign) {
        EXPECT_EQ(left[name], bytes) << name;
    }
    // 33 lines were written and 20 are asked for, newest first: the failed line of second 40, then
    // the imported line of second 31. The upload time 2.25 appears as "2,2", with a decimal comma
    // and one place.
    const std::vector<std::string> newest = history.newestLines(20);
    ASSERT_EQ(newest.size(), 20u);
    EXPECT_EQ(newest[0], "2026-12-12 20:00:40;3;4;5;1234;2,2;selhalo;");
    EXPECT_EQ(newest[1], "2026-12-12 20:00:31;3;4;5;1234;2,2;importováno;200");
    // The column widths are fixed, so the expected header and row line up character for character.
    EXPECT_EQ(historyTableHeader(), "Čas                 Vozidel  Odkazem  Vloženo  Archiv (B)   "
                                    "Přenos (s)  Výsledek HTTP");
    EXPECT_EQ(historyTableRow(newest[1]), "2026-12-12 20:00:31 3        4        5        1234    "
                                          "     2,2         importováno 200");
}

// A feed of `vehicles` cars, each with a note that does not compress away, packed by zip.
fs::path archiveOf(const test::TempDir& dir, std::size_t vehicles) {
    // The notes come from arithmetic on i and c, so they do not compress much and the zip grows
    // with the vehicle count. The full-disk case relies on this size.
    std::string feed = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n<cars><cars>";
    for (std::size_t i = 0; i < vehicles; ++i) {
        std::string note;
        for (std::size_t c = 0; c < 64; ++c) {
            note += static_cast<char>('a' + (i * 7919 + c * c * 31) % 26);
        }
        feed += "<car><id>" + std::to_string(i) + "</id><note>" + note + "</note></car>";
    }
    test::writeBytes(dir / "auto.xml", feed + "</cars></cars>\r\n");
    // zip adds to an existing archive rather than replacing it, so the previous prg.zip is deleted
    // first.
    fs::remove(dir / "prg.zip");
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    zip.start("zip", {"-q", "prg.zip", "auto.xml"});
    zip.waitForFinished();
    return dir / "prg.zip";
}

// The history goes by its own record, whatever the folder holds or lost. Two sends are
// stored in one second (10 vehicles, then 8) and the next feed has 2: what it is compared
// with, and that the guard stands in every case. Files the history did not write stay as
// they were.
TEST(SendHistory, GoesByItsOwnRecordWhateverTheFolderHolds) {
    using Folder = std::function<void(const SendHistory&)>;
    // Each case gets a fresh history: `before` shapes the folder before the two sends, and `after`
    // damages it between the sends and the comparison.
    struct Case {
        const char* name;
        Folder before; // the folder as the dealer left it
        Folder after;  // what happened to it after the two sends
        ChangesBasis basis;
        std::size_t previous; // vehicles of the feed compared with
        // When set, the second copy (8 vehicles) meets a file-size limit one byte below its
        // archive size, so that copy fails.
        bool fullDiskAtSecond = false;
    };
    const Folder nothing = [](const SendHistory&) {};
    // Halving the size leaves a zip whose tail, and so its central directory, is missing.
    const auto cut = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); };
    const auto newest = [](const SendHistory& history) { return history.newestArchive().value(); };
    const std::vector<Case> cases = {
        {"two sends in one second", nothing, nothing, ChangesBasis::Archive, 8},
        {"foreign zips and a future-dated name",
         [](const SendHistory& history) { writeForeignFiles(history.folder()); }, nothing,
         ChangesBasis::Archive, 8},
        {"Historie a link to a backup folder",
         [](const SendHistory& history) {
             writeForeignFiles(history.folder().parent_path() / "zaloha");
             fs::create_directory_symlink("zaloha", history.folder());
         },
         nothing, ChangesBasis::Archive, 8},
        {"a kill while copying left a cut file",
         [](const SendHistory& history) {
             fs::create_directories(history.folder());
             test::writeBytes(history.folder() / ".2026-12-12_20-00-00.zip.tmp77", "PK\3\4cut");
         },
         nothing, ChangesBasis::Archive, 8},
        {"the newest archive cut afterwards", nothing,
         [&](const SendHistory& history) { cut(newest(history)); }, ChangesBasis::Archive, 10},
        {"the newest archive no zip", nothing,
         [&](const SendHistory& history) {
             const fs::path file = newest(history);
             test::writeBytes(file, std::string(fs::file_size(file), 'x'));
         },
         ChangesBasis::Archive, 10},
        {"a full disk at the second send", nothing, nothing, ChangesBasis::Archive, 10, true},
        {"every archive cut", nothing,
         [&](const SendHistory& history) {
             for (const KeptArchive& archive : history.storedFeeds().archives) {
                 cut(archive.file);
             }
         },
         ChangesBasis::Counts, 8},
        {"the folder deleted", nothing,
         [](const SendHistory& history) { fs::remove_all(history.folder()); }, ChangesBasis::Counts,
         8},
        {"the index lost: the lines of an earlier version", nothing,
         [](const SendHistory& history) {
             fs::remove(history.index());
             fs::remove(history.newestArchive().value_or("-"));
         },
         ChangesBasis::Counts, 8},
        {"the index damaged, the folder deleted", nothing,
         [](const SendHistory& history) {
             fs::remove_all(history.folder());
             // The 20-digit count exceeds the largest 64-bit unsigned value, and with the folder
             // gone too the expected basis is Unknown with no previous count.
             test::writeBytes(history.index(), "2026-12-12 20:00:00;99999999999999999999;;0\r\n");
         },
         ChangesBasis::Unknown, 0},
    };
    const QDateTime second(QDate(2026, 12, 12), QTime(20, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        SendHistory history(dir.dir());
        c.before(history);
        const auto foreign = fs::exists(history.folder()) ? filesIn(history.folder())
                                                          : std::map<std::string, std::string>();
        for (const std::size_t vehicles : {10u, 8u}) {
            SendRecord record = recordAt(0, SendResult::Imported);
            record.vehicles = vehicles;
            const fs::path archive = archiveOf(dir, vehicles);
            std::optional<test::FileSizeLimit> fullDisk;
            if (c.fullDiskAtSecond && vehicles == 8) {
                fullDisk.emplace(fs::file_size(archive) - 1);
            }
            // errorOf yields "(no error)" when nothing is reported, so this passes only when an
            // error is reported exactly when the disk is full. The CSV line is added either way.
            EXPECT_EQ(test::errorOf([&] { history.keepArchive(record, archive); }) == "(no error)",
                      !fullDisk);
            history.addLine(record);
        }
        // Captured before `after` damages the folder, so the check at 211 sees what the two sends
        // stored.
        const StoredFeeds stored = history.storedFeeds();
        c.after(history);

        // The new feed has only 2 cars, so against a previous 8 or 10 it takes off most of them.
        // takesOffTooMany must hold even when the basis is Unknown and the previous count is 0.
        test::writeBytes(dir / "prg.ddd",
                         "<?xml version=\"1.0\" ?><cars><cars><car><id>0</id></car>"
                         "<car><id>1</id></car></cars></cars>");
        const FeedChanges changes = compareWithStored(history.storedFeeds(), dir / "prg.ddd");
        EXPECT_EQ(changes.basis, c.basis) << changesSummary(changes);
        EXPECT_EQ(changes.previousCount, c.previous) << changesSummary(changes);
        EXPECT_TRUE(takesOffTooMany(changes)) << changesSummary(changes);
        // Only in the cases where both archives are still readable do both stored names hold.
        if (c.previous == 8 && c.basis == ChangesBasis::Archive) {
            EXPECT_EQ(stored.archives.size(), 2u);
            EXPECT_EQ(stored.archives[0].file.filename(), "2026-12-12_20-00-00_2.zip");
            EXPECT_EQ(stored.archives[1].file.filename(), "2026-12-12_20-00-00.zip");
        }
        // Names starting with "." (the leftover temp file) are expected gone; every other file
        // must keep its bytes.
        if (fs::exists(history.folder())) {
            auto left = filesIn(history.folder());
            for (const auto& [name, bytes] : foreign) {
                EXPECT_EQ(left.count(name) ? left[name] : "(gone)",
                          name.starts_with(".") ? "(gone)" : bytes)
                    << name;
            }
        }
    }
}

// A feed in the writer's shape: vehicle key, price, note and photo count.
std::string feedOf(const std::vector<std::tuple<std::string, int, std::string, int>>& cars) {
    // Each tuple gives the id, price_base, note and how many <photo> elements follow.
    std::string feed = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n<cars><cars>";
    for (const auto& [key, price, note, photos] : cars) {
        feed += "<car><id>" + key + "</id><manufacturer>Tatra</manufacturer><price_base>" +
                std::to_string(price) + "</price_base><note>" + note + "</note><photos>";
        for (int i = 0; i < photos; ++i) {
            feed += "<photo><b64>/9j/" + std::to_string(i) + "</b64><main>0</main></photo>";
        }
        feed += "</photos></car>";
    }
    return feed + "</cars></cars>\r\n";
}

// A feed written with its record, as the writer leaves it.
void writeWithRecord(const fs::path& feed, const std::string& bytes) {
    fs::remove(feed);
    test::writeBytes(feed, bytes);
    // recordPathOf gives the record beside the feed, for example prg.ddd → prg.rec, holding the
    // feed's identity and its parsed contents.
    writeFeedRecord(recordPathOf(feed), {identityOf(feed).value(), readFeedFile(feed)});
}

// The preview compares the records of the two feeds, and reads a feed only where its record
// is missing or damaged: the answer is the same either way, to the last line of the lists.
TEST(SendHistory, ThePreviewGoesByRecordsAndReadsTheArchiveWithoutOne) {
    test::TempDir dir;
    const fs::path feed = dir / "prg.ddd";
    // Against the new feed at 271, F is new and D is gone. B (photos 2→3), C (price 300→290) and E
    // (note "e"→"e!") changed, and only C's price did. That gives the expected summary: new 1,
    // changed 3, price 1, withdrawn 1.
    const std::string old = feedOf({{"A", 100, "a", 1},
                                    {"B", 200, "b", 2},
                                    {"C", 300, "c", 0},
                                    {"D", 400, "d", 0},
                                    {"E", 500, "e", 1}});
    writeWithRecord(feed, old);
    test::writeBytes(dir / "auto.xml", old);
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    zip.start("zip", {"-q", "prg.zip", "auto.xml"});
    ASSERT_TRUE(zip.waitForFinished());
    SendHistory history(dir.dir());
    SendRecord sent = recordAt(0, SendResult::Imported);
    sent.vehicles = 5;
    history.keepArchive(sent, dir / "prg.zip", feed);
    const fs::path archive = history.newestArchive().value();
    const fs::path kept = fs::path(archive).replace_extension(".rec");
    ASSERT_TRUE(fs::exists(kept));
    writeWithRecord(feed, feedOf({{"A", 100, "a", 1},
                                  {"B", 200, "b", 3},
                                  {"C", 290, "c", 0},
                                  {"E", 500, "e!", 1},
                                  {"F", 10, "f", 0}}));

    const auto preview = [&] {
        const FeedChanges changes = compareWithStored(history.storedFeeds(), feed);
        return changesSummary(changes) + "\n" + changesDetails(changes);
    };
    const std::string byRecords = preview();
    EXPECT_TRUE(byRecords.starts_with(test::cp("Nová: 1, změněná: 3 (cena: 1), stažená z "
                                               "inzerce: 1\n")))
        << byRecords;
    const std::string keptRecord = test::readBytes(kept);
    const std::string newRecord = test::readBytes(dir / "prg.rec");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"no records",
         [&] {
             fs::remove(kept);
             fs::remove(dir / "prg.rec");
         }},
        {"the kept record cut", [&] { test::writeBytes(kept, keptRecord.substr(0, 90)); }},
        {"the kept record garbled", [&] { test::writeBytes(kept, std::string(90, '\0')); }},
        {"the kept record of another send",
         [&] {
             // A well-formed record, but of a different content (a single car "Z") and an empty
             // identity.
             writeFeedRecord(kept, {{}, {{"Z", {}}}});
         }},
        {"the feed's record of another feed",
         [&] {
             // A record that is sound in itself but written for other.ddd, moved into place as
             // prg.rec.
             writeWithRecord(dir / "other.ddd", "<cars/>");
             fs::rename(dir / "other.rec", dir / "prg.rec");
         }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        damage();
        EXPECT_EQ(preview(), byRecords);
        test::writeBytes(kept, keptRecord);
        test::writeBytes(dir / "prg.rec", newRecord);
    }
    // With sound records neither feed is read at all: bytes of the same size in their place
    // (the new feed's overwritten as it lies, its time put back) change nothing.
    test::writeBytes(archive, std::string(fs::file_size(archive), 'x'));
    const auto written = fs::last_write_time(feed);
    {
        // Opened with in|out, so the same file is overwritten in place without being truncated or
        // recreated.
        std::fstream(feed, std::ios::in | std::ios::out | std::ios::binary)
            << std::string(fs::file_size(feed), 'x');
    }
    fs::last_write_time(feed, written);
    EXPECT_EQ(preview(), byRecords);
}

// A spreadsheet, or Python's csv module, reads the file with its Czech header.
TEST(SendHistory, TheCsvReadsBackAsASpreadsheetReadsIt) {
    test::TempDir dir;
    SendHistory history(dir.dir());
    // One line plus the header should read back as 2 rows.
    history.addLine(recordAt(0, SendResult::ImportNotConfirmed));
    QProcess python;
    // utf-8-sig accepts an optional BOM at the start. Splitting on ';' checks that the header has
    // at least 8 fields and the data row at least 7.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',"
                  "newline=''),delimiter=';'))\nprint(len(rows),rows[0][0],rows[0][7],rows[1][6])",
                  QString::fromStdString((history.folder() / "historie.csv").string())});
    ASSERT_TRUE(python.waitForFinished());
    EXPECT_EQ(python.readAllStandardOutput().toStdString(), "2 Čas Stav HTTP import nepotvrzen\n");
}

TEST(SendHistory, AFolderThatCannotBeWrittenIsAnError) {
    test::TempDir dir;
    // A plain file named "Historie" takes the place of the folder, so the folder cannot be
    // created.
    test::writeBytes(dir / "Historie", "a file where the folder should be");
    SendHistory history(dir.dir());
    EXPECT_NE(test::errorOf([&] { history.addLine(recordAt(0, SendResult::Stored)); }),
              "(no error)");
    EXPECT_FALSE(history.newestArchive());
}
