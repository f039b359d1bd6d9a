// The batch step "load" end to end: kobrenta-demo builds an installation, the program copied
// into it runs as a process, and the export table is read through a connection of the test's
// own.

#include "base/cp1250.h"
#include "tests/stock/oldtable.h"
#include "tests/stock/tablesupport.h"
#include "tests/support/testutil.h"
#include "tools/demo/demostock.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace kobrenta;
using kobrenta::test::RawDb;
using kobrenta::test::readBytes;
using kobrenta::test::TempDir;
namespace test = kobrenta::test;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err; // UTF-8
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// Runs `program` with `args` in the folder `cwd` and collects what it printed.
Outcome run(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd) {
    const fs::path out = cwd.parent_path() / "stdout.txt";
    const fs::path err = cwd.parent_path() / "stderr.txt";
    std::string command = "cd " + quoted(cwd.string()) + " && " + quoted(program.string());
    for (const auto& arg : args) {
        command += " " + quoted(arg);
    }
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(out), readBytes(err)};
}

// Every file below `dir` with its size and modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] =
                std::to_string(entry.file_size()) + "@" +
                std::to_string(entry.last_write_time().time_since_epoch().count());
        }
    }
    return files;
}

// The keys the demo's vehicles on offer get, in the order of the stock tables.
std::vector<std::string> keysOnOffer() {
    std::vector<std::string> keys;
    for (int database = 1; database <= 2; ++database) {
        for (const auto& vehicle : demo::demoStock(database)) {
            if (vehicle.stavZakazky == test::cp("nabízeno")) {
                keys.push_back((database == 1 ? "A" : "B") + vehicle.cisZak);
            }
        }
    }
    return keys;
}

std::string counts(std::size_t marked, std::size_t total, const std::string& between = "") {
    return std::to_string(marked) + "   vybráno \n" + between + std::to_string(total) +
           "    celkem \n";
}

class BatchLoad : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(cwd);
        const Outcome demo = run(KOBRENTA_DEMO_FILE, {root.string(), KOBRENTA_PROGRAM_FILE}, cwd);
        ASSERT_EQ(demo.status, 0) << demo.err;
    }

    Outcome program(const std::vector<std::string>& args) {
        return run(root / "PRG/kobrenta-export", args, cwd);
    }
    Outcome load() { return program({"CAR-EXP", "--batch", "load"}); }
    fs::path tableFile() const { return root / "WWW_Export/DB/dLumo.db"; }
    std::vector<std::string> rows(const std::string& sql) { return RawDb(tableFile()).rows(sql); }
    void mark(const std::vector<std::string>& markedKeys) {
        RawDb db(tableFile());
        for (const auto& key : markedKeys) {
            db.exec("UPDATE dLumo SET OZNACENO = 1 WHERE CJ = '" + key + "'");
        }
    }
    void selectionLimit(const std::string& limit) {
        std::ofstream(root / "PRG/Kobrenta.ddd", std::ios::binary) << "0\r\n0\r\n"
                                                                   << limit << "\r\n";
    }

    TempDir dir;
    fs::path root = dir / "Auta";
    fs::path cwd = dir / "elsewhere";
    const std::vector<std::string> keys = keysOnOffer();
};

} // namespace

TEST_F(BatchLoad, FillsTheTableAndPrintsTheCounts) {
    ASSERT_FALSE(fs::exists(tableFile()));
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, counts(0, keys.size()));
    EXPECT_EQ(rows("SELECT CJ FROM dLumo ORDER BY PORADI"), keys);

    const std::string first = keys.front().substr(1);
    const std::string photo = (root / "Data/Foto").string() + "/" + first + "_1_WEB.jpg";
    EXPECT_EQ(rows("SELECT ALIAS, FOTO1, ZOB_FOTO1, OZNACENO, ODESLI_FOTO <> '' FROM dLumo "
                   "WHERE CJ = '" +
                   keys.front() + "'"),
              std::vector<std::string>{"BAZAR1|" + photo + "|1|NULL|1"});
    const auto inSecond =
        std::count_if(keys.begin(), keys.end(), [](auto& k) { return k[0] == 'B'; });
    EXPECT_EQ(rows("SELECT count(*) FROM dLumo WHERE ALIAS = 'BAZAR2'"),
              std::vector<std::string>{std::to_string(inSecond)});
}

TEST_F(BatchLoad, MarksSurviveASecondLoad) {
    ASSERT_EQ(load().status, 0);
    const std::vector<std::string> marked = {keys[0], keys[5], keys.back()};
    mark(marked);
    const auto before = rows("SELECT PORADI, CJ, OZNACENO FROM dLumo ORDER BY PORADI");

    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, counts(3, keys.size()));
    EXPECT_EQ(rows("SELECT PORADI, CJ, OZNACENO FROM dLumo ORDER BY PORADI"), before);
    EXPECT_EQ(rows("SELECT CJ FROM dLumo WHERE OZNACENO = 1 ORDER BY PORADI"), marked);
}

TEST_F(BatchLoad, WarnsWhenTheMarksExceedTheSelectionLimit) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2]});
    selectionLimit("3");
    EXPECT_EQ(load().err, counts(3, keys.size()));
    selectionLimit("2");
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              counts(3, keys.size(),
                     "Varování ...\nPOZOR - Došlo k překročení přednastaveného limitu počtu "
                     "(max. 2) vozidel pro odeslání na Kobrenta\n"));
}

TEST_F(BatchLoad, BrokenInstallationFailsWithTheErrorAndChangesNothing) {
    ASSERT_EQ(load().status, 0);
    mark({keys[1]});
    const auto table = rows("SELECT * FROM dLumo ORDER BY PORADI");
    const std::string interchange = readBytes(root / "PRG/ASCII_DLumo.TXT");
    fs::remove(root / "Data2/Prehledy.DB");

    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find((root / "Data2/Prehledy.DB").string()), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("celkem"), std::string::npos) << outcome.err;
    EXPECT_EQ(rows("SELECT * FROM dLumo ORDER BY PORADI"), table);
    EXPECT_EQ(readBytes(root / "PRG/ASCII_DLumo.TXT"), interchange);
}

TEST_F(BatchLoad, ExtractWritesOnlyTheInterchangeFile) {
    const Outcome outcome = program({"CAR-EXP", "--batch", "extract"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(root / "PRG/ASCII_DLumo.TXT").substr(0, keys[0].size() + 2),
              keys[0] + "\r\n");
    EXPECT_FALSE(fs::exists(tableFile()));
}

TEST_F(BatchLoad, UnknownStepEndsWithStatusTwoAndWritesNothing) {
    const auto before = snapshot(root);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"CAR-EXP", "--batch", "nahrat"}, {"CAR-EXP", "--batch"}}) {
        const Outcome outcome = program(args);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(args);
        EXPECT_NE(outcome.err, "");
    }
    EXPECT_EQ(snapshot(root), before);
}

TEST_F(BatchLoad, WithoutTheLaunchArgumentNothingHappens) {
    const auto before = snapshot(root);
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"car-exp", "--batch", "load"},
                                                 {"--batch", "load"},
                                                 {"CAR-EXP ", "--batch", "load"},
                                                 {"XCAR-EXP", "--batch", "load"}}) {
        const Outcome outcome = program(args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args);
        EXPECT_EQ(outcome.out + outcome.err, "") << testing::PrintToString(args);
    }
    EXPECT_EQ(snapshot(root), before);
}

// The dealer's program may start this one twice: the two loads take the table one after the
// other, so neither appends a vehicle the other has appended.
TEST_F(BatchLoad, TwoLoadsStartedTogetherAppendNoVehicleTwice) {
    const fs::path program = root / "PRG/kobrenta-export";
    std::string both;
    for (const char* n : {"1", "2"}) {
        both += "(" + quoted(program.string()) + " CAR-EXP --batch load >/dev/null 2>" +
                quoted((dir / ("err" + std::string(n))).string()) + "; echo $? >" +
                quoted((dir / ("status" + std::string(n))).string()) + ") & ";
    }
    for (int run = 0; run < 8; ++run) {
        fs::remove(tableFile());
        const std::string command = "cd " + quoted(cwd.string()) + " && " + both + "wait";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readBytes(dir / "status1") + readBytes(dir / "status2"), "0\n0\n")
            << readBytes(dir / "err1") << readBytes(dir / "err2");
        EXPECT_EQ(rows("SELECT CJ FROM dLumo ORDER BY PORADI"), keys) << "run " << run;
    }
}

// A database list left empty by a crash enables no database: the load empties the table. Once
// the list is mended, the vehicles come back with their marks, and the load says so.
TEST_F(BatchLoad, AnEmptyDatabaseListCostsNoMarks) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[5]});
    const fs::path list = root / "PRG/Route_Seznam_Zobraz.ddd";
    const std::string listText = readBytes(list);
    test::writeBytes(list, "");
    EXPECT_EQ(load().err, counts(0, 0));

    test::writeBytes(list, listText);
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, counts(2, keys.size()) + "Informace ...\nObnoveno " +
                               std::to_string(keys.size()) +
                               " rozhodnutí u vozidel, která se vrátila do nabídky.\n");
    EXPECT_EQ(rows("SELECT CJ FROM dLumo WHERE OZNACENO = 1 ORDER BY PORADI"),
              (std::vector<std::string>{keys[0], keys[5]}));
    EXPECT_EQ(load().err, counts(2, keys.size())) << "told once";
}

// Notepad saves aliases.ini with a byte-order mark; the alias BAZAR on its first line still
// leads to the export table, not to a new empty one in the program directory.
TEST_F(BatchLoad, AliasesSavedWithAByteOrderMarkKeepTheTable) {
    ASSERT_EQ(load().status, 0);
    mark({keys[1]});
    const fs::path aliases = root / "PRG/aliases.ini";
    test::writeBytes(aliases, "\xEF\xBB\xBF" + readBytes(aliases));

    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, counts(1, keys.size()));
    EXPECT_FALSE(fs::exists(root / "PRG/dLumo.db"));
}

TEST_F(BatchLoad, AFifoInPlaceOfAStockTableEndsTheLoadAtOnce) {
    ASSERT_EQ(load().status, 0);
    const auto table = rows("SELECT * FROM dLumo ORDER BY PORADI");
    const fs::path overview = root / "Data2/Prehledy.DB";
    fs::remove(overview);
    ASSERT_EQ(mkfifo(overview.c_str(), 0600), 0);

    const Outcome outcome =
        run("/usr/bin/timeout",
            {"20", (root / "PRG/kobrenta-export").string(), "CAR-EXP", "--batch", "load"}, cwd);
    EXPECT_EQ(outcome.status, 1) << "124: the load hung on the FIFO";
    EXPECT_NE(outcome.err.find(overview.string()), std::string::npos) << outcome.err;
    EXPECT_EQ(rows("SELECT * FROM dLumo ORDER BY PORADI"), table);
}

// A dealer coming from the earlier export module: its table dLumo.DB in the export table's
// folder is taken over at the first start, and the load keeps its marks.
TEST_F(BatchLoad, TakesOverTheEarlierModulesTableAtTheFirstStart) {
    test::writeOldTable(root / "WWW_Export/DB/dLumo.DB",
                        {{1, {{"CJ", keys[2]}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "True"}}},
                         {2, {{"CJ", keys[4]}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "True"}}},
                         {3, {{"CJ", "A999"}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "True"}}}});
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "Informace ...\nPřevzato 3 vozidel s jejich značkami z původní tabulky "
                           "dLumo.DB.\n" +
                               counts(2, keys.size()));
    EXPECT_EQ(rows("SELECT CJ FROM dLumo WHERE OZNACENO = 1 ORDER BY PORADI"),
              (std::vector<std::string>{keys[2], keys[4]}));
    EXPECT_EQ(load().err, counts(2, keys.size())) << "taken over once";
}
