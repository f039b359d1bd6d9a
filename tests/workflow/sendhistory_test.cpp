#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "workflow/sendhistory.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kobrenta;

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

// The 30 newest archives stay; the CSV keeps every line.
TEST(SendHistory, KeepsTheNewestArchivesAndEveryLine) {
    test::TempDir dir;
    test::writeBytes(dir / "prg.zip", "archive");
    SendHistory history(dir.dir());
    for (int i = 0; i < 32; ++i) {
        history.keepArchive(recordAt(i, SendResult::Imported), dir / "prg.zip");
        history.addLine(recordAt(i, SendResult::Imported));
    }
    history.addLine(recordAt(40, SendResult::Failed));

    std::size_t archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(history.folder())) {
        archives += entry.path().extension() == ".zip" ? 1 : 0;
    }
    EXPECT_EQ(archives, 30u);
    EXPECT_FALSE(std::filesystem::exists(history.folder() / "2026-12-12_20-00-01.zip"));
    EXPECT_EQ(history.newestArchive(), history.folder() / "2026-12-12_20-00-31.zip");
    const std::vector<std::string> newest = history.newestLines(20);
    ASSERT_EQ(newest.size(), 20u);
    EXPECT_EQ(newest[0], "2026-12-12 20:00:40;3;4;5;1234;2,2;selhalo;");
    EXPECT_EQ(newest[1], "2026-12-12 20:00:31;3;4;5;1234;2,2;importováno;200");
    EXPECT_EQ(historyTableHeader(), "Čas                 Vozidel  Odkazem  Vloženo  Archiv (B)   "
                                    "Přenos (s)  Výsledek HTTP");
    EXPECT_EQ(historyTableRow(newest[1]), "2026-12-12 20:00:31 3        4        5        1234    "
                                          "     2,2         importováno 200");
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
