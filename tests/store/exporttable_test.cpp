/*
 * Tests the SQLite-backed export table. Each test builds the table in a fresh TempDir and works on
 * it through ExportTable, VehicleQuery or Transaction. It then checks the file through a separate
 * RawDb connection, which sees the stored values as any other SQLite client would. Error cases are
 * checked by searching the text returned by errorOf for the file name or a fixed phrase, so the
 * wording around those parts may change freely.
 */
#include "base/cp1250.h"
#include "base/error.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tablesupport.h"
#include "tests/support/testutil.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace kobrenta;
using kobrenta::test::cp;
using kobrenta::test::errorOf;
using kobrenta::test::LockingProcess;
using kobrenta::test::RawDb;
using kobrenta::test::TempDir;

namespace {

// Long enough for a statement to meet the other process's lock, short enough for a test.
constexpr std::chrono::milliseconds kShortWait{200};

// Leaves the new row current after post, so callers can read its PORADI straight away; only CJ is
// set, every other column stays blank.
void appendVehicle(VehicleQuery& query, const std::string& cj) {
    query.append();
    query.setText("CJ", cj);
    query.post();
}

} // namespace

TEST(ExportTable, CreatesTheSixtyColumnsInOrderWithTheirWidths) {
    TempDir dir;
    { ExportTable table(dir.path()); }
    const std::string expected =
        "PORADI:INTEGER CJ:TEXT(20) ALIAS:TEXT(15) ZNACKA_TYP:TEXT(45) DRUH_VOZIDLA:TEXT(25) "
        "ZNACKA:TEXT(20) MODEL:TEXT(20) TYP:TEXT(25) BARVA_XML:TEXT(25) BARVA:TEXT(25) "
        "STAT_XML:TEXT(10) STAT:TEXT(20) PALIVO_XML:TEXT(15) PALIVO:TEXT(20) "
        "OZNACENI_KM:TEXT(10) NAJETO:TEXT(8) DATUM_VYROBY_XML:TEXT(15) DATUM_VYROBY:TEXT(10) "
        "PRV_MAJITEL:TEXT(5) SERVIS_KN:TEXT(5) LPG:TEXT(5) METALIZA:TEXT(5) STK_DO_XML:TEXT(12) "
        "STK_DO:TEXT(12) STAV_VOZIDLA_XML:TEXT(20) STAV_VOZIDLA:TEXT(25) CENA_VOZIDLA:TEXT(10) "
        "CENA_MENA:TEXT(10) POZNAMKA:TEXT(255) VYBAVA_XML:TEXT VYBAVA:TEXT "
        "VYBAVA_DO_POZNAMKY:TEXT(255) FOTO1:TEXT(130) FOTO2:TEXT(130) FOTO3:TEXT(130) "
        "FOTO4:TEXT(130) FOTO5:TEXT(130) FOTO6:TEXT(130) VYKON:TEXT(6) OBSAH:TEXT(6) "
        "CELK_HMOTNOST:TEXT(6) OZNACENO:INTEGER ZOB_FOTO1:INTEGER ZOB_FOTO2:INTEGER "
        "ZOB_FOTO3:INTEGER ZOB_FOTO4:INTEGER ZOB_FOTO5:INTEGER ZOB_FOTO6:INTEGER "
        "PRIJEM_DNE:TEXT(15) ODESLI_FOTO:TEXT(3) REZERVA1:TEXT(255) REZERVA2:TEXT(255) "
        "REZERVA3:TEXT(255) REZERVA4:TEXT(255) REZERVA5:TEXT(255) REZERVA6:TEXT(100) "
        "REZERVA7:TEXT(100) REZERVA8:TEXT(100) REZERVA9:TEXT(100) REZERVA10:TEXT(100)";
    // Each "NAME:TYPE" word becomes "NAME|TYPE" to match RawDb::rows, which joins a row's columns
    // with "|"; for example "CJ:TEXT(20)" becomes "CJ|TEXT(20)". The comparison therefore checks
    // names, declared types and their order together.
    std::vector<std::string> columns;
    std::istringstream words(expected);
    for (std::string word; words >> word;) {
        word[word.find(':')] = '|';
        columns.push_back(word);
    }

    RawDb raw(ExportTable::fileIn(dir.path()));
    EXPECT_EQ(raw.rows("SELECT name, type FROM pragma_table_info('dLumo')"), columns);
    // The AUTOINCREMENT keyword is looked for in the stored CREATE statement because it is what
    // keeps SQLite from handing out a deleted row's number again, which
    // NumbersRowsAndNeverReusesANumber depends on.
    EXPECT_EQ(raw.value("SELECT sql LIKE '%PORADI INTEGER PRIMARY KEY AUTOINCREMENT%' "
                        "FROM sqlite_master WHERE name = 'dLumo'"),
              "1");
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(ExportTable::kSchemaVersion));
    // Locate goes through an index on CJ with the binary (case-sensitive) comparison.
    EXPECT_EQ(raw.value("SELECT name FROM pragma_index_info('dLumo_CJ')"), "CJ");
    // The plan must use the CJ index for the equality and must not build a temporary B-tree for
    // ORDER BY PORADI, which would mean the matches are sorted after the lookup.
    const std::string plan =
        raw.value("EXPLAIN QUERY PLAN SELECT * FROM dLumo WHERE CJ IS 'x' ORDER BY PORADI");
    EXPECT_NE(plan.find("INDEX dLumo_CJ (CJ=?)"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// Texts are cut to their width in windows-1250 characters before they become UTF-8.
TEST(ExportTable, CutsTextsToTheirWidthsAndStoresUtf8) {
    // The prefix "/home/auta/Data/Foto/" has 21 characters, so 21 + 93 + 6 for "_3.jpg" gives
    // exactly 120; the ASSERT stops the test before any case relies on a wrong length.
    const std::string path120 = "/home/auta/Data/Foto/" + std::string(93, 'x') + "_3.jpg";
    ASSERT_EQ(path120.size(), 120u);
    const std::string longMemo(5000, 'v');
    // Widths count characters, not UTF-8 bytes: the BARVA text keeps 25 characters ("Žluťoučký kůň
    // úpěl ďábels"), though its accented letters take more bytes. VYBAVA has no declared width, so
    // its 5000 characters are kept whole.
    struct Case {
        const char* field;
        std::string written; // UTF-8
        std::string stored;  // UTF-8, as another SQLite client reads it
    } cases[] = {
        {"FOTO3", path120, path120.substr(0, 100)},
        {"CENA_VOZIDLA", "12345678901", "1234567890"},
        {"BARVA", "Žluťoučký kůň úpěl ďábelské ódy", "Žluťoučký kůň úpěl ďábels"},
        {"STAV_VOZIDLA", "Převzetí leasingu", "Převzetí leasingu"},
        {"ODESLI_FOTO", "1234", "123"},
        {"REZERVA6", std::string(101, 'r'), std::string(100, 'r')},
        {"VYBAVA", longMemo, longMemo},
    };
    TempDir dir;
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    query.append();
    for (const auto& c : cases) {
        query.setText(c.field, cp(c.written));
    }
    query.post();

    // Each case is checked twice: as the raw UTF-8 another client reads, and as the query hands it
    // back, which must equal the cp form of the same stored text.
    RawDb raw(table.file());
    for (const auto& c : cases) {
        EXPECT_EQ(raw.value(std::string("SELECT ") + c.field + " FROM dLumo"), c.stored) << c.field;
        EXPECT_EQ(query.text(c.field), cp(c.stored)) << c.field;
    }
}

TEST(ExportTable, BlankIsNullAndReadsAsEmpty) {
    TempDir dir;
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    query.append();
    query.setText("CJ", "A1");
    query.setYes("OZNACENO", true);
    query.setYes("ZOB_FOTO2", false);
    query.setYes("LPG", true); // a flag of the stock: text "1"
    query.setText("POZNAMKA", "");
    query.post();

    // Expected values, column by column: OZNACENO set yes gives 1, ZOB_FOTO1 never written gives
    // NULL, ZOB_FOTO2 set no gives 0 (no is not blank), LPG as a text column gives "1", and the
    // empty POZNAMKA gives NULL.
    RawDb raw(table.file());
    EXPECT_EQ(raw.value("SELECT CJ, OZNACENO, ZOB_FOTO1, ZOB_FOTO2, LPG, POZNAMKA, PRIJEM_DNE, "
                        "REZERVA10 FROM dLumo"),
              "A1|1|NULL|0|1|NULL|NULL|NULL");

    // A row written by another client with NULLs everywhere reads blank.
    raw.exec("INSERT INTO dLumo (CJ) VALUES (NULL)");
    // refresh is needed for the query to see the row inserted through the other connection; last()
    // lands on it because that row has the highest PORADI.
    query.refresh();
    query.last();
    EXPECT_EQ(query.text("CJ"), "");
    EXPECT_EQ(query.text("OZNACENO"), "");
    EXPECT_FALSE(query.isYes("OZNACENO"));
    EXPECT_FALSE(query.isYes("LPG"));
    query.first();
    // Integer flags read back as "True" and "False", while LPG, a text column, reads back its
    // stored "1" and still counts as yes.
    EXPECT_EQ(query.text("OZNACENO"), "True");
    EXPECT_EQ(query.text("ZOB_FOTO2"), "False");
    EXPECT_TRUE(query.isYes("LPG"));
    EXPECT_EQ(query.text("LPG"), "1");
}

TEST(ExportTable, NumbersRowsAndNeverReusesANumber) {
    TempDir dir;
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    for (const char* cj : {"C3", "A1", "B2"}) {
        appendVehicle(query, cj);
    }
    EXPECT_EQ(query.poradi(), 3);
    // Deleting row 3 and appending again must give 4: the number of a deleted row is never handed
    // out again, even when it was the highest.
    query.deleteRow(); // the last row, number 3
    appendVehicle(query, "D4");
    EXPECT_EQ(query.poradi(), 4);

    RawDb raw(table.file());
    EXPECT_EQ(raw.rows("SELECT PORADI, CJ FROM dLumo ORDER BY PORADI"),
              (std::vector<std::string>{"1|C3", "2|A1", "4|D4"}));
    std::vector<std::string> order;
    // The walk must show the gap at 3 just as the raw select does, so the query keeps PORADI order
    // and does not renumber.
    for (query.first(); !query.eof(); query.next()) {
        order.push_back(query.text("PORADI") + "|" + query.text("CJ"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1|C3", "2|A1", "4|D4"}));

    // While editing, PORADI is refused and so is an unknown field, each error naming the field; a
    // yes/no column refuses a text that is not a flag value.
    query.edit();
    EXPECT_NE(errorOf([&] { query.setText("PORADI", "7"); }).find("PORADI"), std::string::npos);
    EXPECT_NE(errorOf([&] { query.setText("NO_SUCH", "7"); }).find("NO_SUCH"), std::string::npos);
    EXPECT_NE(errorOf([&] { query.setText("OZNACENO", "ano"); }), "(no error)");
}

TEST(ExportTable, KeepsItsRowsAcrossCloseAndReopen) {
    TempDir dir;
    const std::string note = cp("Převzetí leasingu, tažné zařízení; ČR");
    {
        ExportTable table(dir.path());
        VehicleQuery query(table);
        query.open();
        appendVehicle(query, "A1");
        query.append();
        query.setText("CJ", cp("Č2"));
        query.setText("POZNAMKA", note);
        query.setYes("ZOB_FOTO3", true);
        query.post();
    }
    // The first block's query and table are destroyed before this reopen, so these reads come only
    // from the file.
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    ASSERT_EQ(query.recordCount(), 2u);
    query.last();
    EXPECT_EQ(query.poradi(), 2);
    EXPECT_EQ(query.text("CJ"), cp("Č2"));
    EXPECT_EQ(query.text("POZNAMKA"), note);
    EXPECT_TRUE(query.isYes("ZOB_FOTO3"));
}

TEST(ExportTable, CreateReplacesAnExistingTable) {
    TempDir dir;
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    appendVehicle(query, "A1");
    appendVehicle(query, "A2");
    query.edit();
    query.setText("POZNAMKA", "rozepsáno");

    // create() runs while the query holds an unposted edit; afterwards the query is back in Browse
    // on an empty table, and the next append gets PORADI 1, so no counter survives from the old
    // rows.
    table.create();

    EXPECT_EQ(query.state(), VehicleQuery::State::Browse);
    EXPECT_TRUE(query.isEmpty());
    EXPECT_TRUE(query.eof());
    appendVehicle(query, "B1");
    EXPECT_EQ(query.poradi(), 1);
    RawDb raw(table.file());
    EXPECT_EQ(raw.rows("SELECT PORADI, CJ FROM dLumo"), std::vector<std::string>{"1|B1"});
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(ExportTable::kSchemaVersion));
}

TEST(ExportTable, RefusesAFileThatIsNoDatabaseAndLeavesItAlone) {
    TempDir dir;
    const auto file = ExportTable::fileIn(dir.path());
    std::string content;
    for (int i = 0; i < 300; ++i) {
        content += "Skladová karta vozidla " + std::to_string(i) + "\r\n";
    }
    // The constructor must refuse this file, naming it, and must not rewrite it; the read-back at
    // the end compares every byte.
    std::ofstream(file, std::ios::binary) << content;

    const std::string text = errorOf([&] { ExportTable table(dir.path()); });
    EXPECT_NE(text.find(cp("není platná databáze exportní tabulky")), std::string::npos) << text;
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;

    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

TEST(ExportTable, AnEmptyFileGetsTheTableAMissingDirectoryIsAnError) {
    TempDir dir;
    // A zero-length file is taken as a new database and gets the empty table, while a directory
    // that does not exist cannot be opened at all.
    std::ofstream(ExportTable::fileIn(dir.path())).close();
    { ExportTable table(dir.path()); }
    EXPECT_EQ(RawDb(ExportTable::fileIn(dir.path())).value("SELECT count(*) FROM dLumo"), "0");

    const std::string text = errorOf([&] { ExportTable table(dir.path() / "missing"); });
    EXPECT_NE(text.find(cp("nelze otevřít")), std::string::npos) << text;
}

TEST(ExportTable, RefusesATableOfAnotherShapeOrANewerSchema) {
    TempDir dir;
    const auto file = ExportTable::fileIn(dir.path());
    {
        RawDb raw(file);
        // A dLumo table with other columns is refused, and its row is checked afterwards to show
        // that the refusal changed nothing.
        raw.exec("CREATE TABLE dLumo (CJ TEXT, ZNACKA TEXT); INSERT INTO dLumo VALUES ('A', 'B')");
    }
    EXPECT_NE(errorOf([&] { ExportTable table(dir.path()); }).find(cp("nemá sloupce")),
              std::string::npos);
    EXPECT_EQ(RawDb(file).value("SELECT * FROM dLumo"), "A|B"); // untouched

    std::filesystem::remove(file);
    { ExportTable table(dir.path()); }
    // user_version one past kSchemaVersion marks the file as written by a newer schema, which must
    // be refused.
    RawDb(file).exec("PRAGMA user_version = " + std::to_string(ExportTable::kSchemaVersion + 1));
    EXPECT_NE(errorOf([&] { ExportTable table(dir.path()); }).find(cp("novější verze")),
              std::string::npos);
}

TEST(ExportTable, ATableOfTheFirstSchemaKeepsItsRowsAndGetsTheMemoryOfDecisions) {
    TempDir dir;
    const auto file = ExportTable::fileIn(dir.path());
    {
        ExportTable table(dir.path());
        VehicleQuery query(table);
        query.open();
        appendVehicle(query, "A1");
    }
    {
        RawDb raw(file);
        // Dropping remembered_decisions and setting user_version to 1 makes the file look like the
        // first schema; reopening must upgrade it to version 2, recreate the memory of decisions
        // and keep the row A1.
        raw.exec("DROP TABLE remembered_decisions; PRAGMA user_version = 1");
    }
    ExportTable table(dir.path());
    ExportRecord row;
    row.setText("ALIAS", "BAZAR1");
    row.setText("CJ", "A2");
    row.setYes("OZNACENO", true);
    // A remembered row is found again by its ALIAS and CJ pair, with its OZNACENO flag intact.
    table.remember(row);
    EXPECT_TRUE(table.recall("BAZAR1", "A2")->isYes("OZNACENO"));
    RawDb raw(file);
    EXPECT_EQ(raw.value("PRAGMA user_version"), "2");
    EXPECT_EQ(raw.rows("SELECT CJ FROM dLumo"), std::vector<std::string>{"A1"});
}

TEST(ExportTable, ALockHeldByAnotherProgramIsAnErrorAndLosesNothing) {
    TempDir dir;
    const auto file = ExportTable::fileIn(dir.path());
    { ExportTable table(dir.path()); }
    {
        // An EXCLUSIVE lock keeps out even the reads the constructor makes, so opening fails after
        // kShortWait with the locked-table error.
        LockingProcess other(file, "EXCLUSIVE");
        const std::string text = errorOf([&] { ExportTable table(dir.path(), kShortWait); });
        EXPECT_NE(text.find(cp("je zamčená")), std::string::npos) << text;
    }

    ExportTable table(dir.path(), kShortWait);
    VehicleQuery query(table);
    query.open();
    appendVehicle(query, "A1");
    query.edit();
    query.setText("BARVA", cp("červená"));
    {
        // An IMMEDIATE lock lets reads through but not writes, so only post fails; the query stays
        // in Edit with the new value, and the post after this block succeeds once the other
        // process has let go.
        LockingProcess other(file, "IMMEDIATE");
        EXPECT_NE(errorOf([&] { query.post(); }).find(cp("je zamčená")), std::string::npos);
        // The edit is still there to be saved again.
        EXPECT_EQ(query.state(), VehicleQuery::State::Edit);
        EXPECT_EQ(query.text("BARVA"), cp("červená"));
    }
    query.post();
    EXPECT_EQ(RawDb(file).value("SELECT BARVA FROM dLumo"), "červená");
}

// A write that fails (the disk runs out of room) is an Error naming the file, and the table
// keeps what it had; a FIFO or a directory in place of the file is refused before SQLite
// opens it.
TEST(ExportTable, AFailedWriteIsAnErrorAndTheTableStaysWhole) {
    TempDir dir;
    const auto file = ExportTable::fileIn(dir.path());
    {
        ExportTable table(dir.path());
        VehicleQuery query(table);
        query.open();
        appendVehicle(query, "A1");
        std::string error;
        {
            // Limiting the file to its present size makes any growth fail; 200 rows with
            // 255-character notes inside one Transaction must grow it, so the failure comes before
            // commit and everything is rolled back, leaving only A1.
            test::FileSizeLimit limit(std::filesystem::file_size(file));
            error = errorOf([&] {
                Transaction load(table);
                for (int i = 0; i < 200; ++i) {
                    query.append();
                    query.setText("CJ", "B" + std::to_string(i));
                    query.setText("POZNAMKA", std::string(255, 'x'));
                    query.post();
                }
                load.commit();
            });
        }
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
    EXPECT_EQ(RawDb(file).rows("SELECT CJ FROM dLumo"), std::vector<std::string>{"A1"});

    TempDir other;
    // A directory in place of the file must be refused with its own error rather than being opened
    // by SQLite.
    std::filesystem::create_directory(ExportTable::fileIn(other.path()));
    const std::string error = errorOf([&] { ExportTable table(other.path()); });
    EXPECT_NE(error.find(cp("je to adresář")), std::string::npos) << error;
}

TEST(ExportTable, TransactionRollsBackUnlessCommitted) {
    TempDir dir;
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    appendVehicle(query, "A1");
    {
        Transaction load(table);
        appendVehicle(query, "A2");
        query.first();
        query.deleteRow();
        // Only one Transaction may be open on a table at a time, so a nested one must fail while
        // the outer one is still open.
        EXPECT_NE(errorOf([&] { Transaction nested(table); }), "(no error)");
        // Left without commit, as when the load fails half way.
    }
    // The uncommitted block is rolled back when it ends: both the appended A2 and the deletion of
    // A1 are undone, and the query shows the one row again.
    EXPECT_EQ(query.recordCount(), 1u);
    EXPECT_EQ(query.text("CJ"), "A1");
    {
        Transaction load(table);
        appendVehicle(query, "A3");
        load.commit();
    }
    // The committed A3 follows A1 in PORADI order, showing that a committed Transaction keeps its
    // work.
    EXPECT_EQ(RawDb(table.file()).rows("SELECT CJ FROM dLumo ORDER BY PORADI"),
              (std::vector<std::string>{"A1", "A3"}));
}
