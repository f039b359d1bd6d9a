// Taking over the earlier export module's Paradox table dLumo.DB: old tables written with
// pxlib, read back through the export table after the takeover and after a first load.

#include "stock/loader.h"
#include "stock/paradox/table.h"
#include "stock/takeover.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tests/stock/oldtable.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "tools/pxwrite/pxwrite.h"

#include <gtest/gtest.h>
#include <map>

using namespace kobrenta;
using kobrenta::test::cp;
using kobrenta::test::oldFields;
using kobrenta::test::OldRow;
using kobrenta::test::TempDir;
using kobrenta::test::writeOldTable;
namespace fs = std::filesystem;

namespace {

const std::vector<OldRow>& oldRows() {
    static const std::vector<OldRow> rows = {
        {5,
         {{"CJ", "A101"},
          {"ALIAS", "BAZAR1"},
          {"ZNACKA_TYP", cp("Škoda Octavia 1.9 TDI")},
          {"BARVA", cp("tmavě modrá")},
          {"POZNAMKA", cp("První majitel, servisní knížka, žádná nehoda.")},
          {"VYBAVA_XML", "eq_abs;eq_alarm;"},
          {"VYBAVA", cp("ABS;alarm;" + std::string(300, 'x') + ";příplatková výbava;")},
          {"FOTO1", "/data/Foto/101_1_WEB.jpg"},
          {"FOTO2", "/data/Foto/101_2_WEB.jpg"},
          {"FOTO3", "/data/Foto/101_3_WEB.jpg"},
          {"OZNACENO", "True"},
          {"ZOB_FOTO1", "True"},
          {"ZOB_FOTO2", "False"},
          {"ZOB_FOTO3", "True"},
          {"ODESLI_FOTO", "2"},
          {"METALIZA", "1"},
          {"REZERVA1", "kombi"}}},
        {9, {{"CJ", "A102"}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "False"}, {"FOTO1", "/f/1"}}},
        {12, {{"CJ", "B7"}, {"ALIAS", "BAZAR2"}, {"ZNACKA", cp("Žiguli")}}},
    };
    return rows;
}

// Every field of every row of the export table, the old table's way: "name=value".
std::vector<std::vector<std::string>> tableRows(ExportTable& table) {
    std::vector<std::vector<std::string>> rows;
    table.forEachRecord([&](const ExportRecord& record) {
        auto& row = rows.emplace_back();
        for (const ExportField& field : exportFields()) {
            row.push_back(std::string(field.name) + "=" + record.text(field.name));
        }
    });
    return rows;
}

std::vector<std::vector<std::string>> expectedRows() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& old : oldRows()) {
        auto& row = rows.emplace_back();
        for (const ExportField& field : exportFields()) {
            const auto value = old.values.find(std::string(field.name));
            std::string text = value == old.values.end() ? "" : value->second;
            if (field.kind == FieldKind::AutoNumber) {
                text = std::to_string(old.poradi);
            }
            row.push_back(std::string(field.name) + "=" + text);
        }
    }
    return rows;
}

} // namespace

TEST(Takeover, EveryFieldOfEveryRowWithItsPoradi) {
    TempDir dir;
    writeOldTable(dir / "dLumo.DB", oldRows());
    const std::string oldBytes = test::readBytes(dir / "dLumo.DB");

    const auto takeover = takeOverOldTable(dir.path(), std::nullopt);
    ASSERT_TRUE(takeover.has_value());
    EXPECT_EQ(takeover->vehicles, 3u);
    EXPECT_FALSE(takeover->renamed);
    ExportTable table(dir.path());
    EXPECT_EQ(tableRows(table), expectedRows());
    EXPECT_EQ(test::readBytes(dir / "dLumo.DB"), oldBytes) << "the old table is only read";

    VehicleQuery query(table);
    query.open();
    query.append();
    query.setText("CJ", "C1");
    query.post();
    EXPECT_EQ(query.poradi(), 13) << "appends continue after the highest PORADI";
}

// The first load merges the stock into the taken-over rows: the marks and photo choices stay.
TEST(Takeover, TheFirstLoadKeepsTheMarksAndPhotoChoices) {
    TempDir dir;
    writeOldTable(dir / "dLumo.DB", oldRows());
    ASSERT_TRUE(takeOverOldTable(dir.path(), std::nullopt));
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    InterchangeRecord vehicle;
    vehicle.cj = "A101";
    vehicle.alias = "BAZAR1";
    vehicle.fotky = "/data/Foto/101_1_WEB.jpg,/data/Foto/101_2_WEB.jpg,/data/Foto/101_3_WEB.jpg,";
    vehicle.metaliza = "0";
    loadRecords({vehicle}, table, query);

    ASSERT_TRUE(query.locateCj("A101"));
    EXPECT_TRUE(query.isYes("OZNACENO"));
    EXPECT_EQ(query.poradi(), 5);
    EXPECT_TRUE(query.isYes("ZOB_FOTO1") && !query.isYes("ZOB_FOTO2") && query.isYes("ZOB_FOTO3"));
    EXPECT_EQ(query.text("ODESLI_FOTO"), "2");
    EXPECT_EQ(query.recordCount(), 1u);
}

TEST(Takeover, NothingIsTakenOverTwice) {
    TempDir dir;
    writeOldTable(dir / "dLumo.DB", oldRows());
    ASSERT_TRUE(takeOverOldTable(dir.path(), std::nullopt));
    writeOldTable(dir / "dLumo.DB", {oldRows()[1]});
    EXPECT_FALSE(takeOverOldTable(dir.path(), std::nullopt));
    ExportTable table(dir.path());
    EXPECT_EQ(tableRows(table), expectedRows());

    TempDir none;
    EXPECT_FALSE(takeOverOldTable(none.path(), std::nullopt));
    EXPECT_FALSE(fs::exists(ExportTable::fileIn(none.path())));
}

// On a file system that ignores letter case, dLumo.DB and dLumo.db are one file: the Paradox
// table found under the export table's name is renamed with its .MB, then taken over.
TEST(Takeover, AnOldTableUnderTheNewTablesNameIsRenamedFirst) {
    TempDir dir;
    writeOldTable(dir / "dLumo.db", oldRows());
    ASSERT_TRUE(fs::exists(dir / "dLumo.MB"));

    const auto takeover = takeOverOldTable(dir.path(), std::nullopt);
    ASSERT_TRUE(takeover.has_value());
    EXPECT_TRUE(takeover->renamed);
    EXPECT_FALSE(fs::exists(dir / "dLumo.MB"));
    paradox::Table renamed(dir / "dLumo_stary.DB");
    EXPECT_EQ(renamed.recordCount(), 3u);
    renamed.first();
    EXPECT_EQ(renamed.text("VYBAVA"), oldRows()[0].values.at("VYBAVA"));
    ExportTable table(dir.path());
    EXPECT_EQ(tableRows(table), expectedRows());
}

// An old table that cannot be read is not taken over: an Error names it and says why, and the
// program goes on with an empty table.
TEST(Takeover, AnUnreadableOldTableIsAnErrorAndNothingIsTakenOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        const char* reason;
    } cases[] = {
        {"cut short",
         [](const fs::path& file) {
             writeOldTable(file, oldRows());
             fs::resize_file(file, 600);
         },
         ""},
        {"another shape",
         [](const fs::path& file) {
             pxwrite::writeTable(file, {{"CJ", pxwrite::Type::Alpha, 20}}, {{std::string("A1")}});
         },
         "chybí v ní pole PORADI"},
        {"a field of another type",
         [](const fs::path& file) {
             auto fields = oldFields();
             fields[field::OZNACENO.index()].type = pxwrite::Type::Alpha;
             fields[field::OZNACENO.index()].size = 5;
             pxwrite::writeTable(file, fields, {});
         },
         "pole OZNACENO má jiný typ (A)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.write(dir / "dLumo.DB");
        const std::string error =
            test::errorOf([&] { takeOverOldTable(dir.path(), std::nullopt); });
        EXPECT_NE(error.find((dir / "dLumo.DB").string()), std::string::npos)
            << c.name << ": " << error;
        EXPECT_NE(error.find(cp(c.reason)), std::string::npos) << c.name << ": " << error;
        ExportTable table(dir.path());
        EXPECT_TRUE(tableRows(table).empty()) << c.name;
    }
}

namespace {

bool pending(const fs::path& dir) {
    return fs::exists(dir / kTakeoverPendingFileName);
}

// What the start's load does after a failed takeover: the new table gets the stock.
void loadStock(const fs::path& dir, bool marked) {
    ExportTable table(dir);
    ExportRecord vehicle;
    vehicle.setText("CJ", "S1");
    vehicle.setText("OZNACENO", marked ? "True" : "False");
    table.insert(vehicle);
}

void writeBadOldTable(const fs::path& file) {
    auto fields = oldFields();
    fields[field::OZNACENO.index()].type = pxwrite::Type::Alpha;
    fields[field::OZNACENO.index()].size = 5;
    pxwrite::writeTable(file, fields, {});
}

} // namespace

// A takeover that failed is tried again at every start, over the rows the loads have put into
// the new table meanwhile, until it succeeds; once the dealer has marked a vehicle in the new
// table, that table is his work and no retry touches it. The old table under its own name and
// the old table already renamed (a file system that ignores letter case) alike.
TEST(Takeover, AFailedTakeoverIsTriedAgainUntilItSucceedsOrAVehicleIsMarked) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "under its own name");
        TempDir dir;
        const fs::path old = dir / (renamed ? "dLumo.db" : "dLumo.DB");
        const fs::path source = renamed ? dir / "dLumo_stary.DB" : old;
        writeBadOldTable(old);
        EXPECT_THROW(takeOverOldTable(dir.path(), std::nullopt), Error);
        EXPECT_TRUE(pending(dir.path()));
        loadStock(dir.path(), false);
        EXPECT_THROW(takeOverOldTable(dir.path(), std::nullopt), Error) << "still unreadable";
        EXPECT_TRUE(pending(dir.path()));

        writeOldTable(source, oldRows());
        const auto takeover = takeOverOldTable(dir.path(), std::nullopt);
        ASSERT_TRUE(takeover.has_value());
        EXPECT_EQ(takeover->vehicles, 3u);
        EXPECT_EQ(takeover->renamed, renamed);
        EXPECT_FALSE(pending(dir.path()));
        {
            ExportTable table(dir.path());
            EXPECT_EQ(tableRows(table), expectedRows()) << "the loaded stock was replaced";
        }
        EXPECT_FALSE(takeOverOldTable(dir.path(), std::nullopt)) << "taken over once";
    }

    TempDir dir;
    writeBadOldTable(dir / "dLumo.DB");
    EXPECT_THROW(takeOverOldTable(dir.path(), std::nullopt), Error);
    loadStock(dir.path(), true);
    writeOldTable(dir / "dLumo.DB", oldRows());
    EXPECT_FALSE(takeOverOldTable(dir.path(), std::nullopt));
    EXPECT_FALSE(pending(dir.path()));
    ExportTable table(dir.path());
    EXPECT_EQ(table.rowKeys().size(), 1u) << "the dealer's marked table stays";
}

// On a file system that ignores letter case the old table is renamed with its .MB file; when
// the .MB file cannot be renamed, the table goes back to its name, so that neither is apart
// from the other and the next start finds them as they were.
TEST(Takeover, AMemoFileThatCannotBeRenamedTakesTheTableBack) {
    TempDir dir;
    writeOldTable(dir / "dLumo.db", oldRows());
    const std::string table = test::readBytes(dir / "dLumo.db");
    const std::string memos = test::readBytes(dir / "dLumo.MB");
    fs::create_directories(dir / "dLumo_stary.MB" / "full");

    const std::string error = test::errorOf([&] { takeOverOldTable(dir.path(), std::nullopt); });
    EXPECT_NE(error.find("dLumo.MB"), std::string::npos) << error;
    EXPECT_EQ(test::readBytes(dir / "dLumo.db"), table);
    EXPECT_EQ(test::readBytes(dir / "dLumo.MB"), memos);
    EXPECT_FALSE(fs::exists(dir / "dLumo_stary.DB"));

    fs::remove_all(dir / "dLumo_stary.MB");
    const auto takeover = takeOverOldTable(dir.path(), std::nullopt);
    ASSERT_TRUE(takeover.has_value());
    EXPECT_TRUE(takeover->renamed);
}
