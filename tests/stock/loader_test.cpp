/*
 * Tests for the loading of stock records into the export table and for what a dealer set on a row
 * surviving later loads. Each test builds InterchangeRecord values with vehicle(), passes them
 * through loadRecords or loadInterchangeFile, and reads the result back through the same
 * VehicleQuery. The fixture's userEdits stands in for a dealer changing a row between loads. A
 * load that drops a vehicle keeps its decisions as a memory, and a later load of the same vehicle
 * takes them back. The memory stays in the table file across loads, so tests that loop over cases
 * clear rows and memories between rounds.
 */
#include "base/cp1250.h"
#include "base/error.h"
#include "stock/loader.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tests/store/tablesupport.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using kobrenta::test::TempDir;

namespace {

// Builds one stock vehicle with fixed values and only the key, photo line and database alias
// chosen by the caller. The photo line is the comma-joined form the loader splits, so "" gives no
// photos.
InterchangeRecord vehicle(const std::string& key, const std::string& photos = "",
                          const std::string& alias = "BAZAR1") {
    InterchangeRecord r;
    r.cj = key;
    r.alias = alias;
    r.znacka = test::cp("Škoda");
    r.model = "Octavia";
    r.typ = "1.9 TDI";
    r.datumVyroby = "01/03/2004";
    r.fotky = photos;
    r.cenaVozidla = "189000";
    return r;
}

class LoaderTest : public testing::Test {
protected:
    // Passes the fixture's own table and query, so every load works on the state the checks read.
    // The returned count is compared below with the number of vehicles that took a remembered
    // decision back: 0 for a plain load, 2 when two dropped vehicles return.
    std::size_t load(const std::vector<InterchangeRecord>& records) {
        return loadRecords(records, table, query);
    }
    // Moves to the row of `key` for reading or editing.
    void at(const std::string& key) { ASSERT_TRUE(query.locateCj(key)) << key; }
    // Collects CJ in the order the query walks the rows. The tests use this to check which rows
    // survive a load and that new rows come after the kept ones.
    std::vector<std::string> keys() {
        std::vector<std::string> result;
        for (query.first(); !query.eof(); query.next()) {
            result.push_back(query.text("CJ"));
        }
        return result;
    }
    // Stands in for the dealer's own change between loads: locate, edit, apply the change, post.
    // If `at` fails, its ASSERT only leaves `at` itself, so the edit still runs on the current
    // row.
    void userEdits(const std::string& key, const std::function<void()>& change) {
        at(key);
        query.edit();
        change();
        query.post();
    }

    // The declaration order matters: members are built top to bottom, the table needs the
    // directory's path, and the query needs the table.
    TempDir dir;
    ExportTable table{dir.path()};
    VehicleQuery query{table};

    // Opens the query before each test, because every helper above reads or moves through it.
    void SetUp() override { query.open(); }
};

} // namespace

// A new vehicle traced field by field. REZERVA2 gets 13 characters and keeps the first 10. The
// photo line's trailing comma adds no fourth photo, so only ZOB_FOTO1 to 3 are switched on.
// ODESLI_FOTO counts the three photos. A new row starts unmarked.
TEST_F(LoaderTest, NewVehiclesGetRowsWithTheirValues) {
    InterchangeRecord r = vehicle("A12", "/d/1_WEB.jpg,/d/2_WEB.jpg,/d/3_WEB.jpg,");
    r.vybavaDoPoznamky = "kola, ";
    r.rezerva2 = "5dveri1234567"; // 13 characters
    load({r});
    at("A12");
    EXPECT_EQ(query.text("ZNACKA_TYP"), test::cp("Škoda Octavia 1.9 TDI"));
    EXPECT_EQ(query.text("DATUM_VYROBY"), "2004");
    EXPECT_EQ(query.text("CENA_VOZIDLA"), "189000");
    EXPECT_EQ(query.text("VYBAVA_DO_POZNAMKY"), "kola, ");
    EXPECT_EQ(query.text("REZERVA2"), "5dveri1234");
    EXPECT_EQ(query.text("FOTO3"), "/d/3_WEB.jpg");
    EXPECT_EQ(query.text("FOTO4"), "");
    EXPECT_TRUE(query.isYes("ZOB_FOTO1") && query.isYes("ZOB_FOTO3"));
    EXPECT_FALSE(query.isYes("ZOB_FOTO4"));
    EXPECT_EQ(query.text("ODESLI_FOTO"), "3");
    EXPECT_FALSE(query.isYes("OZNACENO"));
}

// Make, model and type are joined with one space each even when empty, so "Škoda" + " " + "" + " "
// + "" keeps two trailing spaces.
TEST_F(LoaderTest, MakeModelAndTypeAlwaysTakeTwoSpaces) {
    InterchangeRecord r = vehicle("1");
    r.model.clear();
    r.typ.clear();
    load({r});
    at("1");
    EXPECT_EQ(query.text("ZNACKA_TYP"), test::cp("Škoda  "));
}

// Each case is traced through yearOfDate. The year is the third part, whether split by "/" or ".".
// "03/2004" has no third part and gives "". "1.2.2004.5" still gives "2004". "a/b/c/d" gives "c",
// so the part is not checked to be digits.
TEST_F(LoaderTest, YearOfTheShownDate) {
    struct Case {
        std::string shown, year;
    } cases[] = {{"01/03/2004", "2004"}, {"15.03.2004", "2004"}, {"03/2004", ""}, {"", ""},
                 {"1.2.2004.5", "2004"}, {"a/b/c/d", "c"}};
    for (const auto& c : cases) {
        EXPECT_EQ(yearOfDate(c.shown), c.year) << c.shown;
    }
}

// Fields the dealer set (OZNACENO, the ZOB_FOTO flags, ODESLI_FOTO) and the row's PORADI survive a
// reload. Stock fields such as METALIZA and CENA_VOZIDLA take the new record's values. The photo
// line grows from three to four, so the new slot 4 is shown while slot 3 stays hidden.
TEST_F(LoaderTest, UserDecisionsSurviveAReload) {
    load({vehicle("A1", "/p/1,/p/2,/p/3,"), vehicle("A2")});
    const auto poradi = [&] { return query.poradi(); };
    userEdits("A1", [&] {
        query.setYes("OZNACENO", true);
        query.setYes("ZOB_FOTO3", false);
        query.setText("ODESLI_FOTO", "2");
        query.setYes("METALIZA", true); // a stock value: the load replaces it
    });
    at("A1");
    const auto before = poradi();

    InterchangeRecord again = vehicle("A1", "/p/1,/p/2,/p/3,/p/4,");
    again.metaliza = "0";
    again.cenaVozidla = "179000";
    load({again, vehicle("A2")});
    at("A1");
    EXPECT_EQ(poradi(), before);
    EXPECT_TRUE(query.isYes("OZNACENO"));
    EXPECT_FALSE(query.isYes("ZOB_FOTO3")) << "switched off by the user";
    EXPECT_TRUE(query.isYes("ZOB_FOTO4")) << "a newly filled slot is switched on";
    EXPECT_EQ(query.text("ODESLI_FOTO"), "2");
    EXPECT_EQ(query.text("CENA_VOZIDLA"), "179000");
    EXPECT_EQ(query.text("METALIZA"), "0");
}

// Two new photos overwrite slots 1 and 2 only. Slots 3 and 4 keep /p/3 and /p/4. The second record
// leaves vybavaDoPoznamky empty, so the earlier "kola, " stays.
TEST_F(LoaderTest, FewerPhotosKeepTheOldPathsAndAnEmptyUncodedListKeepsTheOldOne) {
    InterchangeRecord first = vehicle("B7", "/p/1,/p/2,/p/3,/p/4,");
    first.vybavaDoPoznamky = "kola, ";
    load({first});
    load({vehicle("B7", "/q/1,/q/2,")});
    at("B7");
    EXPECT_EQ(query.text("FOTO1"), "/q/1");
    EXPECT_EQ(query.text("FOTO3"), "/p/3");
    EXPECT_EQ(query.text("FOTO4"), "/p/4");
    EXPECT_EQ(query.text("VYBAVA_DO_POZNAMKY"), "kola, ");
}

// A show flag belongs to its photo: whatever slot a photo lands in, the dealer's choice for it
// goes along, no photo stands in two slots, and a new photo is shown.
TEST_F(LoaderTest, PhotoSlotsOfAKnownVehicle) {
    struct Case {
        const char* name;
        const char* before;
        std::vector<int> switched; // slots whose flag the dealer turned over, from 1
        const char* after;
        std::vector<std::string> paths;
        const char* shown; // ZOB_FOTO1 to ZOB_FOTO6
    } cases[] = {
        {"the third switched off, a fourth added",
         "/p/1,/p/2,/p/3,",
         {3},
         "/p/1,/p/2,/p/3,/p/4,",
         {"/p/1", "/p/2", "/p/3", "/p/4", "", ""},
         "110100"},
        {"four photos, now two new ones",
         "/p/1,/p/2,/p/3,/p/4,",
         {},
         "/q/1,/q/2,",
         {"/q/1", "/q/2", "/p/3", "/p/4", "", ""},
         "111100"},
        {"four photos, now the first two",
         "/p/1,/p/2,/p/3,/p/4,",
         {2},
         "/p/1,/p/2,",
         {"/p/1", "/p/2", "/p/3", "/p/4", "", ""},
         "101100"},
        {"four photos, now the last two",
         "/p/1,/p/2,/p/3,/p/4,",
         {3},
         "/p/3,/p/4,",
         {"/p/3", "/p/4", "", "", "", ""},
         "010000"},
        {"photo 2 deleted, photo 2 hidden",
         "/p/1,/p/2,/p/3,/p/4,",
         {2},
         "/p/1,/p/3,/p/4,",
         {"/p/1", "/p/3", "/p/4", "", "", ""},
         "111000"},
        {"photo 2 deleted, photo 3 hidden",
         "/p/1,/p/2,/p/3,/p/4,",
         {3},
         "/p/1,/p/3,/p/4,",
         {"/p/1", "/p/3", "/p/4", "", "", ""},
         "101000"},
        {"a photo put in front",
         "/p/1,/p/2,",
         {1},
         "/p/0,/p/1,/p/2,",
         {"/p/0", "/p/1", "/p/2", "", "", ""},
         "101000"},
        {"eight photos",
         "",
         {},
         "/a,/b,/c,/d,/e,/f,/g,/h,",
         {"/a", "/b", "/c", "/d", "/e", "/f"},
         "111111"},
        {"empty slots keep their flags",
         "/p/1,/p/2,/p/3,/p/4,",
         {5, 6},
         "/p/1,/p/2,/p/3,/p/4,",
         {"/p/1", "/p/2", "/p/3", "/p/4", "", ""},
         "111111"},
    };
    // Each case starts from a fresh F1. It loads `before`, flips the listed flags as the dealer,
    // then loads `after`. For the first case: /p/3 hidden, /p/4 added, so the flags read "110100".
    for (const auto& c : cases) {
        load({vehicle("F1", c.before)});
        userEdits("F1", [&] {
            for (int slot : c.switched) {
                const std::string flag = "ZOB_FOTO" + std::to_string(slot);
                query.setYes(flag, !query.isYes(flag));
            }
        });
        load({vehicle("F1", c.after)});
        at("F1");
        std::vector<std::string> paths;
        std::string shown;
        for (int slot = 1; slot <= 6; ++slot) {
            paths.push_back(query.text("FOTO" + std::to_string(slot)));
            shown += query.isYes("ZOB_FOTO" + std::to_string(slot)) ? '1' : '0';
        }
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
        // Deletes F1, then drops the memory that deletion left, so the next case's first load
        // meets neither a row nor a remembered decision.
        load({});
        table.forgetOlderThan(-1);
    }
}

// A comma inside a path splits it too, so "/x/Foto, nove/1.jpg" becomes two photos with a leading
// space kept. Eight photos fill only FOTO1 to FOTO6, yet ODESLI_FOTO counts all 8.
TEST_F(LoaderTest, PhotoLineIsSplitAtEveryComma) {
    load({vehicle("8", "/a,/b,/c,/d,/e,/f,/g,/h,"), vehicle("C", "/x/Foto, nove/1.jpg,")});
    at("8");
    EXPECT_EQ(query.text("FOTO6"), "/f");
    EXPECT_EQ(query.text("ODESLI_FOTO"), "8");
    at("C");
    EXPECT_EQ(query.text("FOTO1"), "/x/Foto");
    EXPECT_EQ(query.text("FOTO2"), " nove/1.jpg");
    EXPECT_EQ(query.text("ODESLI_FOTO"), "2");
}

// Vehicle 2 is deleted although the dealer marked it. Kept rows stay in their old order. New
// vehicle 4 is appended with a PORADI above the 3 used so far. An empty load then removes every
// row.
TEST_F(LoaderTest, VehiclesNoLongerOfferedAreDeletedAndNewOnesFollow) {
    load({vehicle("1"), vehicle("2"), vehicle("3")});
    userEdits("2", [&] { query.setYes("OZNACENO", true); });
    load({vehicle("3"), vehicle("4"), vehicle("1")});
    EXPECT_EQ(keys(), (std::vector<std::string>{"1", "3", "4"}));
    at("4");
    EXPECT_GT(query.poradi(), 3);
    load({});
    EXPECT_EQ(query.recordCount(), 0u) << "an empty file removes every row, marks included";
}

namespace {

// What the dealer decided for a vehicle: the mark, photos hidden, photos to send, the four
// flags of the main window.
void decide(VehicleQuery& query) {
    // Touches one field of each kind the loader must keep, plus METALIZA, a stock field.
    // expectDecided checks all four after the vehicle returns.
    query.setYes("OZNACENO", true);
    query.setYes("ZOB_FOTO2", false);
    query.setText("ODESLI_FOTO", "1");
    query.setYes("METALIZA", true);
}

void expectDecided(const VehicleQuery& query, const std::string& key) {
    EXPECT_TRUE(query.isYes("OZNACENO")) << key;
    EXPECT_TRUE(query.isYes("ZOB_FOTO1") && !query.isYes("ZOB_FOTO2")) << key;
    EXPECT_EQ(query.text("ODESLI_FOTO"), "1") << key;
    EXPECT_TRUE(query.isYes("METALIZA")) << key;
}

} // namespace

// A database list read as enabling nothing (a crash left it empty) empties the table; once
// the list is mended, the vehicles come back with what the dealer had decided.
TEST_F(LoaderTest, VehiclesComingBackGetTheDealersDecisionsBack) {
    // A1 carries decisions and A2 carries none. Both are dropped by the empty load and both come
    // back, so the count is 2. They are appended in the file's order, A2 then A1. The memories are
    // used up, so loading the same list again restores nothing.
    load({vehicle("A1", "/p/1,/p/2,"), vehicle("A2", "/p/3,")});
    userEdits("A1", [&] { decide(query); });
    EXPECT_EQ(load({}), 0u);
    EXPECT_EQ(query.recordCount(), 0u);

    EXPECT_EQ(load({vehicle("A2", "/p/3,"), vehicle("A1", "/p/1,/p/2,")}), 2u);
    EXPECT_EQ(keys(), (std::vector<std::string>{"A2", "A1"}));
    at("A1");
    expectDecided(query, "A1");
    EXPECT_EQ(table.rememberedCount(), 0) << "a memory serves once";
    EXPECT_EQ(load({vehicle("A2", "/p/3,"), vehicle("A1", "/p/1,/p/2,")}), 0u);
}

// Switching one of two databases off drops the prefix letter of the other's keys; switching
// it on again brings the letter back. Either way the vehicle keeps its decisions, but only a
// vehicle of the same database.
TEST_F(LoaderTest, DecisionsFollowAKeyThatLostOrRegainedItsPrefix) {
    // Keys "A1" and "B1" come from BAZAR1 and BAZAR2. Loading "1" of BAZAR1 alone takes A1's
    // decisions, and B1 is deleted with a memory. Loading both again gives each its own decisions
    // back.
    load({vehicle("A1", "/p/1,/p/2,"), vehicle("B1", "/r/1,", "BAZAR2")});
    userEdits("A1", [&] { decide(query); });
    userEdits("B1", [&] { query.setYes("OZNACENO", true); });

    EXPECT_EQ(load({vehicle("1", "/p/1,/p/2,")}), 1u);
    EXPECT_EQ(keys(), std::vector<std::string>{"1"});
    at("1");
    expectDecided(query, "1");

    EXPECT_EQ(load({vehicle("A1", "/p/1,/p/2,"), vehicle("B1", "/r/1,", "BAZAR2")}), 2u);
    at("A1");
    expectDecided(query, "A1");
    at("B1");
    EXPECT_TRUE(query.isYes("OZNACENO"));

    // "7" was remembered under BAZAR1. The same key under BAZAR2 does not take that memory, so the
    // count is 0 and the row comes back unmarked.
    load({vehicle("7")});
    userEdits("7", [&] { query.setYes("OZNACENO", true); });
    load({});
    EXPECT_EQ(load({vehicle("7", "", "BAZAR2")}), 0u) << "7 of BAZAR1 is another vehicle";
    at("7");
    EXPECT_FALSE(query.isYes("OZNACENO"));
}

TEST_F(LoaderTest, DecisionsAreRememberedForHalfAYear) {
    // Memories are aged 179 and 181 days by rewriting SAVED directly. Only the younger one is
    // restored. Either way rememberedCount ends at 0: a restored memory is used up, and an older
    // one is not kept.
    for (const int daysAgo : {179, 181}) {
        load({vehicle("A1")});
        userEdits("A1", [&] { query.setYes("OZNACENO", true); });
        load({});
        test::RawDb(table.file())
            .exec("UPDATE remembered_decisions SET SAVED = date('now', '-" +
                  std::to_string(daysAgo) + " days')");
        EXPECT_EQ(load({vehicle("A1")}), daysAgo <= 180 ? 1u : 0u) << daysAgo;
        at("A1");
        EXPECT_EQ(query.isYes("OZNACENO"), daysAgo <= 180) << daysAgo;
        EXPECT_EQ(table.rememberedCount(), 0) << daysAgo;
        // Clears the row and every memory before the next age, so the second round starts as the
        // first did.
        load({});
        table.forgetOlderThan(-1);
    }
}

// Another copy of the program loaded while this one had its rows read: the load works on the
// rows as they are when it takes the table, so it appends nothing twice.
TEST_F(LoaderTest, ALoadSeesTheRowsAnotherProgramAppended) {
    // A second table and query over the same directory load A1 and A2 after this fixture's query
    // was opened. The fixture's load must then append only A3, not A1 and A2 again.
    ExportTable otherTable(dir.path());
    VehicleQuery other(otherTable);
    other.open();
    loadRecords({vehicle("A1"), vehicle("A2")}, otherTable, other);

    load({vehicle("A1"), vehicle("A2"), vehicle("A3")});
    EXPECT_EQ(keys(), (std::vector<std::string>{"A1", "A2", "A3"}));
}

// Key matching is case-sensitive: "a12" does not find "A12", so both rows stay.
TEST_F(LoaderTest, KeyDifferingInCaseKeepsTheOldRowAndAppendsAnother) {
    load({vehicle("A12")});
    load({vehicle("a12")});
    EXPECT_EQ(keys(), (std::vector<std::string>{"A12", "a12"}));
}

// A 26-character key is stored as its first 20 characters. The second load of the full key finds
// that row again instead of appending one, so the mark stays.
TEST_F(LoaderTest, OverlongKeyFindsItsRowAgain) {
    const std::string longKey = "A" + std::string(25, '7');
    load({vehicle(longKey)});
    userEdits(longKey.substr(0, 20), [&] { query.setYes("OZNACENO", true); });
    load({vehicle(longKey)});
    ASSERT_EQ(keys(), std::vector<std::string>{longKey.substr(0, 20)});
    at(longKey.substr(0, 20));
    EXPECT_TRUE(query.isYes("OZNACENO")) << "the mark survives";
}

// A load ended by an error halfway through the stock (here the table refuses one new row)
// deletes nothing, and a vehicle that took a memory but was never written leaves the memory
// for the next load.
TEST_F(LoaderTest, AFailureMidStreamLosesNoMarkAndNoMemory) {
    // After this load, A3 is deleted with A3's decisions remembered, leaving one memory.
    load({vehicle("A1"), vehicle("A2"), vehicle("A3", "/p/1,/p/2,")});
    userEdits("A1", [&] { query.setYes("OZNACENO", true); });
    userEdits("A3", [&] { decide(query); });
    load({vehicle("A1"), vehicle("A2")});
    ASSERT_EQ(table.rememberedCount(), 1);

    // The trigger makes the database reject the insert of A3 partway through the load.
    test::RawDb(table.file())
        .exec("CREATE TRIGGER refuse BEFORE INSERT ON dLumo WHEN NEW.CJ = 'A3' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The load throws before any deletion takes effect. A2, missing from this list, is still
    // there, A4 is not added, and A3's memory is not used.
    EXPECT_THROW(load({vehicle("A1"), vehicle("A3", "/p/1,/p/2,"), vehicle("A4")}), Error);
    EXPECT_EQ(keys(), (std::vector<std::string>{"A1", "A2"}));
    at("A1");
    EXPECT_TRUE(query.isYes("OZNACENO"));
    EXPECT_EQ(table.rememberedCount(), 1);

    test::RawDb(table.file()).exec("DROP TRIGGER refuse");
    // With the trigger gone, A3 is appended and takes its memory, which gives the count of 1.
    EXPECT_EQ(load({vehicle("A1"), vehicle("A3", "/p/1,/p/2,")}), 1u);
    at("A3");
    expectDecided(query, "A3");
}

TEST_F(LoaderTest, MissingInterchangeFileIsAnErrorAndChangesNothing) {
    load({vehicle("1")});
    // The fixture's directory was never given this file, so loading it throws and the existing row
    // stays.
    EXPECT_THROW(loadInterchangeFile(dir / "ASCII_DLumo.TXT", table, query), Error);
    EXPECT_EQ(keys(), std::vector<std::string>{"1"});
}

TEST_F(LoaderTest, LoadsTheFileAsWritten) {
    std::string text;
    // appendRecord writes the interchange text of each record. The file round-trips through
    // loadInterchangeFile in the same order.
    appendRecord(text, vehicle("A1", "/p/1,"));
    appendRecord(text, vehicle("A2"));
    dir.write("ASCII_DLumo.TXT", text);
    loadInterchangeFile(dir / "ASCII_DLumo.TXT", table, query);
    EXPECT_EQ(keys(), (std::vector<std::string>{"A1", "A2"}));
    at("A1");
    EXPECT_EQ(query.text("FOTO1"), "/p/1");
}

// A file the extraction did not write whole would delete vehicles with the dealer's choices.
TEST_F(LoaderTest, AnInterchangeFileOfAnotherShapeIsAnErrorAndChangesNothing) {
    std::string two;
    appendRecord(two, vehicle("A1"));
    appendRecord(two, vehicle("A2"));
    // The record separator is 70 dashes and CRLF. "the last line lost" cuts exactly that from the
    // end.
    const std::string separator = std::string(70, '-') + "\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::string line; // the line the error names
    } cases[] = {
        {"cut short", two.substr(0, two.size() / 2) + "A2\r\nBAZAR1\r\nosobni\r\n", "42"},
        {"a line inserted", "A0\r\n" + two, "39"},
        {"a line lost", two.substr(two.find("\r\n") + 2), "39"},
        {"the last line lost", two.substr(0, two.size() - separator.size()), "77"},
        {"not an interchange file", "[BAZAR1]\r\nPATH=/data\r\n", "2"},
    };
    // B9 is absent from every case's text and carries a mark. A file of the wrong shape must
    // therefore fail before any deletion, or B9 and its mark would be lost.
    load({vehicle("A1"), vehicle("B9")});
    userEdits("B9", [&] { query.setYes("OZNACENO", true); });
    for (const auto& c : cases) {
        const auto file = dir.write("ASCII_DLumo.TXT", c.text);
        // The error must name the file's full path and the line, as "řádek " plus the number,
        // after test::cp. The rows must be unchanged after each case.
        const std::string error = test::errorOf([&] { loadInterchangeFile(file, table, query); });
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(test::cp("řádek ") + c.line + " "), std::string::npos)
            << c.name << ": " << error;
        EXPECT_EQ(keys(), (std::vector<std::string>{"A1", "B9"})) << c.name;
    }
    at("B9");
    EXPECT_TRUE(query.isYes("OZNACENO"));
}
