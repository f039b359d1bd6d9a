#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "workflow/sendhistory.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <map>

using namespace kobrenta;
namespace fs = std::filesystem;

namespace {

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
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = test::readBytes(entry.path());
    }
    return files;
}

// Files of the dealer's own in the history's folder: backups named as he likes, and one named
// as the history names its archives but by a clock that ran ahead.
void writeForeignFiles(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 1; i <= 40; ++i) {
        test::writeBytes(
            folder / ("zaloha-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".zip"),
            "backup " + std::to_string(i));
    }
    test::writeBytes(folder / "2099-01-01_00-00-00.zip", "from the future");
    test::writeBytes(folder / "2000-01-01_00-00-00.zip", "from the past");
}

// The 30 newest archives of its own stay, whatever else the folder holds; the CSV keeps
// every line.
TEST(SendHistory, KeepsTheNewestArchivesAndEveryLine) {
    test::TempDir dir;
    test::writeBytes(dir / "prg.zip", "archive");
    SendHistory history(dir.dir());
    writeForeignFiles(history.folder());
    const auto foreign = filesIn(history.folder());
    for (int i = 0; i < 32; ++i) {
        history.keepArchive(recordAt(i, SendResult::Imported), dir / "prg.zip");
        history.addLine(recordAt(i, SendResult::Imported));
    }
    history.addLine(recordAt(40, SendResult::Failed));

    const StoredFeeds stored = history.storedFeeds();
    ASSERT_EQ(stored.archives.size(), 30u);
    EXPECT_EQ(stored.archives.front().file, history.folder() / "2026-12-12_20-00-31.zip");
    EXPECT_EQ(stored.archives.back().file, history.folder() / "2026-12-12_20-00-02.zip");
    EXPECT_EQ(stored.lastCount, 3u);
    EXPECT_FALSE(fs::exists(history.folder() / "2026-12-12_20-00-01.zip"));
    auto left = filesIn(history.folder());
    for (const auto& [name, bytes] : foreign) {
        EXPECT_EQ(left[name], bytes) << name;
    }
    const std::vector<std::string> newest = history.newestLines(20);
    ASSERT_EQ(newest.size(), 20u);
    EXPECT_EQ(newest[0], "2026-12-12 20:00:40;3;4;5;1234;2,2;selhalo;");
    EXPECT_EQ(newest[1], "2026-12-12 20:00:31;3;4;5;1234;2,2;importováno;200");
    EXPECT_EQ(historyTableHeader(), "Čas                 Vozidel  Odkazem  Vloženo  Archiv (B)   "
                                    "Přenos (s)  Výsledek HTTP");
    EXPECT_EQ(historyTableRow(newest[1]), "2026-12-12 20:00:31 3        4        5        1234    "
                                          "     2,2         importováno 200");
}

// A feed of `vehicles` cars, each with a note that does not compress away, packed by zip.
fs::path archiveOf(const test::TempDir& dir, std::size_t vehicles) {
    std::string feed = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n<cars><cars>";
    for (std::size_t i = 0; i < vehicles; ++i) {
        std::string note;
        for (std::size_t c = 0; c < 64; ++c) {
            note += static_cast<char>('a' + (i * 7919 + c * c * 31) % 26);
        }
        feed += "<car><id>" + std::to_string(i) + "</id><note>" + note + "</note></car>";
    }
    test::writeBytes(dir / "auto.xml", feed + "</cars></cars>\r\n");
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
    struct Case {
        const char* name;
        Folder before; // the folder as the dealer left it
        Folder after;  // what happened to it after the two sends
        ChangesBasis basis;
        std::size_t previous; // vehicles of the feed compared with
        bool fullDiskAtSecond = false;
    };
    const Folder nothing = [](const SendHistory&) {};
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
            EXPECT_EQ(test::errorOf([&] { history.keepArchive(record, archive); }) == "(no error)",
                      !fullDisk);
            history.addLine(record);
        }
        const StoredFeeds stored = history.storedFeeds();
        c.after(history);

        test::writeBytes(dir / "prg.ddd",
                         "<?xml version=\"1.0\" ?><cars><cars><car><id>0</id></car>"
                         "<car><id>1</id></car></cars></cars>");
        const FeedChanges changes = compareWithStored(history.storedFeeds(), dir / "prg.ddd");
        EXPECT_EQ(changes.basis, c.basis) << changesSummary(changes);
        EXPECT_EQ(changes.previousCount, c.previous) << changesSummary(changes);
        EXPECT_TRUE(takesOffTooMany(changes)) << changesSummary(changes);
        if (c.previous == 8 && c.basis == ChangesBasis::Archive) {
            EXPECT_EQ(stored.archives.size(), 2u);
            EXPECT_EQ(stored.archives[0].file.filename(), "2026-12-12_20-00-00_2.zip");
            EXPECT_EQ(stored.archives[1].file.filename(), "2026-12-12_20-00-00.zip");
        }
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

// A spreadsheet, or Python's csv module, reads the file with its Czech header.
TEST(SendHistory, TheCsvReadsBackAsASpreadsheetReadsIt) {
    test::TempDir dir;
    SendHistory history(dir.dir());
    history.addLine(recordAt(0, SendResult::ImportNotConfirmed));
    QProcess python;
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
    test::writeBytes(dir / "Historie", "a file where the folder should be");
    SendHistory history(dir.dir());
    EXPECT_NE(test::errorOf([&] { history.addLine(recordAt(0, SendResult::Stored)); }),
              "(no error)");
    EXPECT_FALSE(history.newestArchive());
}
