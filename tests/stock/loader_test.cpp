#include "base/cp1250.h"
#include "base/error.h"
#include "stock/exporttable.h"
#include "stock/loader.h"
#include "stock/vehiclequery.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using kobrenta::test::TempDir;

namespace {

InterchangeRecord vehicle(const std::string& key, const std::string& photos = "") {
    InterchangeRecord r;
    r.cj = key;
    r.alias = "BAZAR1";
    r.znacka = cp1250::fromUtf8("Škoda");
    r.model = "Octavia";
    r.typ = "1.9 TDI";
    r.datumVyroby = "01/03/2004";
    r.fotky = photos;
    r.cenaVozidla = "189000";
    return r;
}

class LoaderTest : public testing::Test {
protected:
    void load(const std::vector<InterchangeRecord>& records) { loadRecords(records, table, query); }
    // Moves to the row of `key` for reading or editing.
    void at(const std::string& key) { ASSERT_TRUE(query.locateCj(key)) << key; }
    std::vector<std::string> keys() {
        std::vector<std::string> result;
        for (query.first(); !query.eof(); query.next()) {
            result.push_back(query.text("CJ"));
        }
        return result;
    }
    void userEdits(const std::string& key, const std::function<void()>& change) {
        at(key);
        query.edit();
        change();
        query.post();
    }

    TempDir dir;
    ExportTable table{dir.path()};
    VehicleQuery query{table};

    void SetUp() override { query.open(); }
};

} // namespace

TEST_F(LoaderTest, NewVehiclesGetRowsWithTheirValues) {
    InterchangeRecord r = vehicle("A12", "/d/1_WEB.jpg,/d/2_WEB.jpg,/d/3_WEB.jpg,");
    r.vybavaDoPoznamky = "kola, ";
    r.rezerva2 = "5dveri1234567"; // 13 characters
    load({r});
    at("A12");
    EXPECT_EQ(query.text("ZNACKA_TYP"), cp1250::fromUtf8("Škoda Octavia 1.9 TDI"));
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

TEST_F(LoaderTest, MakeModelAndTypeAlwaysTakeTwoSpaces) {
    InterchangeRecord r = vehicle("1");
    r.model.clear();
    r.typ.clear();
    load({r});
    at("1");
    EXPECT_EQ(query.text("ZNACKA_TYP"), cp1250::fromUtf8("Škoda  "));
}

TEST_F(LoaderTest, YearOfTheShownDate) {
    struct Case {
        std::string shown, year;
    } cases[] = {{"01/03/2004", "2004"}, {"15.03.2004", "2004"}, {"03/2004", ""}, {"", ""},
                 {"1.2.2004.5", "2004"}, {"a/b/c/d", "c"}};
    for (const auto& c : cases) {
        EXPECT_EQ(yearOfDate(c.shown), c.year) << c.shown;
    }
}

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

TEST_F(LoaderTest, KeyDifferingInCaseKeepsTheOldRowAndAppendsAnother) {
    load({vehicle("A12")});
    load({vehicle("a12")});
    EXPECT_EQ(keys(), (std::vector<std::string>{"A12", "a12"}));
}

TEST_F(LoaderTest, OverlongKeyFindsItsRowAgain) {
    const std::string longKey = "A" + std::string(25, '7');
    load({vehicle(longKey)});
    userEdits(longKey.substr(0, 20), [&] { query.setYes("OZNACENO", true); });
    load({vehicle(longKey)});
    ASSERT_EQ(keys(), std::vector<std::string>{longKey.substr(0, 20)});
    at(longKey.substr(0, 20));
    EXPECT_TRUE(query.isYes("OZNACENO")) << "the mark survives";
}

TEST_F(LoaderTest, MissingInterchangeFileIsAnErrorAndChangesNothing) {
    load({vehicle("1")});
    EXPECT_THROW(loadInterchangeFile(dir / "ASCII_DLumo.TXT", table, query), Error);
    EXPECT_EQ(keys(), std::vector<std::string>{"1"});
}

TEST_F(LoaderTest, LoadsTheFileAsWritten) {
    std::string text;
    appendRecord(text, vehicle("A1", "/p/1,"));
    appendRecord(text, vehicle("A2"));
    text += "A3\r\nBAZAR1\r\n"; // cut short
    dir.write("ASCII_DLumo.TXT", text);
    loadInterchangeFile(dir / "ASCII_DLumo.TXT", table, query);
    EXPECT_EQ(keys(), (std::vector<std::string>{"A1", "A2", "A3"}));
    at("A3");
    EXPECT_EQ(query.text("ALIAS"), "BAZAR1");
    EXPECT_EQ(query.text("ZNACKA_TYP"), "  ");
}
