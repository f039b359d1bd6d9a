// The stock generator read back with the program's own Paradox reader: the four tables with
// their fields, memos and Czech texts, vehicles without an intake or an equipment record,
// and the photo files.

#include "paradox_fixtures.h"
#include "stock/paradox/table.h"
#include "tools/stockgen/photos.h"
#include "tools/stockgen/stocktables.h"

#include <gtest/gtest.h>
#include <set>

using namespace kobrenta;
using namespace kobrenta::test;
using paradox::Table;
using stockgen::EquipmentRecord;
using stockgen::StockVehicle;
namespace fs = std::filesystem;

namespace {

// A vehicle with every field set, including a photo name with a space and a non-ASCII letter, and
// technical data built from numbered items.
StockVehicle fullVehicle() {
    StockVehicle v;
    v.cisZak = "24001";
    v.stavZakazky = cp("nabízeno");
    v.rezJmeno = cp("Jiří Šťastný");
    v.prodejCena = "129900";
    v.vykon = "77";
    v.fotky = {"Foto\\24001_1.jpg", "Foto\\24001_2.jpg", cp("Foto\\Škoda 3.jpg")};
    v.druhVozidla = cp("osobní");
    v.znackaVozidla = cp("Škoda");
    v.vykupRezerva1 =
        stockgen::technicalData({{1, "Octavia"}, {2, "1.9 TDI"}, {4, "B"}, {23, "A"}, {26, "CZ"}});
    v.vykupRezerva2 = cp("Garážováno, první majitel, servisní knížka, nekuřácké vozidlo.");
    v.barvaVozidla = cp("tmavě modrá");
    v.metaliza = true;
    v.palivo = "nafta";
    v.stavTachom = "187000";
    v.provozOd = "15.03.2008";
    v.pocetMajitelu = "1";
    v.stkDo = "_5/2027";
    v.variantaTs = "0";
    v.obsahMotoru = "1896";
    v.vybava = cp("ABS;centrální zamykání;el. okna;Klimatizace;tažné zařízení;");
    return v;
}

// Writes the four stock tables for three vehicles: a full one, one without an intake record, and
// one whose equipment record is marked missing. table() opens a new Table, and so a new cursor, on
// each call.
struct Stock {
    TempDir dir;
    std::vector<StockVehicle> vehicles;

    Stock() {
        StockVehicle noIntake;
        noIntake.cisZak = "24002";
        noIntake.stavZakazky = cp("prodáno");
        noIntake.hasIntake = false;
        noIntake.vybava = "ABS;";
        StockVehicle noEquipment;
        noEquipment.cisZak = "24003";
        noEquipment.variantaTs = "1";
        noEquipment.equipmentRecord = EquipmentRecord::Missing;
        vehicles = {fullVehicle(), noIntake, noEquipment};
        stockgen::writeStockTables(dir.path(), vehicles);
    }
    Table table(const char* name) const { return Table(dir / name); }
};

// Rewinds with first() before collecting and leaves the cursor at the end, so any later read must
// call first() again.
std::vector<std::string> column(Table& table, const char* field) {
    std::vector<std::string> values;
    for (table.first(); !table.atEnd(); table.next())
        values.push_back(table.text(field));
    return values;
}

} // namespace

// The third vehicle never sets stavZakazky, so its STAV_ZAKAZKY reads blank.
TEST(StockGenerator, OverviewHoldsEveryVehicleWithItsPhotoListAsMemo) {
    Stock stock;
    Table overview = stock.table(stockgen::kOverviewTable);
    EXPECT_EQ(column(overview, "CIS_ZAK"), (std::vector<std::string>{"24001", "24002", "24003"}));
    EXPECT_EQ(column(overview, "STAV_ZAKAZKY"),
              (std::vector<std::string>{cp("nabízeno"), cp("prodáno"), ""}));
    // column() left the cursor at the end, so it must go back to the first record before reading.
    overview.first();
    EXPECT_EQ(overview.text("REZ_JMENO"), cp("Jiří Šťastný"));
    EXPECT_EQ(overview.text("Prodej_Cena"), "129900");
    EXPECT_EQ(overview.text("VYKON"), "77");
    // The photo list becomes one memo, with the names joined by CR LF.
    EXPECT_EQ(overview.text("Fotky"),
              cp("Foto\\24001_1.jpg\r\nFoto\\24001_2.jpg\r\nFoto\\Škoda 3.jpg"));
}

TEST(StockGenerator, IntakeReadsAsTheExtractionExpectsAndSkipsVehiclesWithoutOne) {
    Stock stock;
    Table intake = stock.table(stockgen::kIntakeTable);
    // Vehicle 24002 has hasIntake false, so only two of the three vehicles get an intake record.
    EXPECT_EQ(intake.recordCount(), 2u);
    EXPECT_FALSE(intake.locate("CIS_ZAK", "24002"));
    ASSERT_TRUE(intake.locate("CIS_ZAK", "24001"));
    const StockVehicle v = fullVehicle();
    // MESIC_VYROBY and NOSNOST are never set in fullVehicle, so they read blank; metaliza true
    // reads as "True".
    const std::pair<const char*, std::string> expected[] = {
        {"DRUH_VOZIDLA", v.druhVozidla},
        {"ZNACKA_VOZIDLA", v.znackaVozidla},
        {"VYKUP_REZERVA1", v.vykupRezerva1},
        {"VYKUP_REZERVA2", v.vykupRezerva2},
        {"BARVA_VOZIDLA", v.barvaVozidla},
        {"METALIZA", "True"},
        {"PALIVO", "nafta"},
        {"STAV_TACHOM", "187000"},
        {"PROVOZ_OD", "15.03.2008"},
        {"MESIC_VYROBY", ""},
        {"POCET_MAJITELU", "1"},
        {"STK_DO", "_5/2027"},
        {"VARIANTA_TS", "0"},
        {"OBSAH_MOTORU", "1896"},
        {"NOSNOST", ""},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(intake.text(field), value) << field;
    ASSERT_TRUE(intake.locate("CIS_ZAK", "24003"));
    EXPECT_EQ(intake.text("METALIZA"), ""); // unset stays blank
    EXPECT_EQ(intake.text("VYKUP_REZERVA1"), "");
}

// 24001, with variant "0", goes to TSvyb. 24003 has variant "1", but its equipment record is
// marked missing, so it appears in neither table.
TEST(StockGenerator, EquipmentGoesToTheTableOfItsVariantOrNowhere) {
    Stock stock;
    Table tsvyb = stock.table(stockgen::kEquipmentTableTSvyb);
    EXPECT_EQ(column(tsvyb, "CIS_ZAK"), (std::vector<std::string>{"24001"}));
    EXPECT_EQ(column(tsvyb, "VYBAVA"), (std::vector<std::string>{fullVehicle().vybava}));
    // No intake, so no variant: the host's rule sends it to TScheck.DB.
    Table tscheck = stock.table(stockgen::kEquipmentTableTScheck);
    EXPECT_EQ(column(tscheck, "CIS_ZAK"), (std::vector<std::string>{"24002"}));
}

// Even with no vehicles every table file is written, and each opens with zero records.
TEST(StockGenerator, EmptyStockStillWritesAllFourTables) {
    TempDir dir;
    stockgen::writeStockTables(dir.path(), {});
    for (const char* name : {stockgen::kOverviewTable, stockgen::kIntakeTable,
                             stockgen::kEquipmentTableTSvyb, stockgen::kEquipmentTableTScheck})
        EXPECT_EQ(Table(dir / name).recordCount(), 0u) << name;
}

// CIS_ZAK is cut to 15 characters and Prodej_Cena to 20, but the 5000-character memo is kept
// whole.
TEST(StockGenerator, TextsAreCutToTheirFieldsWidthMemosNever) {
    TempDir dir;
    StockVehicle v;
    v.cisZak = "1234567890123456789";
    v.prodejCena = std::string(30, '9');
    v.vykupRezerva1 = std::string(5000, '*');
    stockgen::writeStockTables(dir.path(), {v});
    Table overview(dir / stockgen::kOverviewTable);
    EXPECT_EQ(overview.text("CIS_ZAK"), "123456789012345");
    EXPECT_EQ(overview.text("Prodej_Cena"), std::string(20, '9'));
    EXPECT_EQ(Table(dir / stockgen::kIntakeTable).text("VYKUP_REZERVA1"), v.vykupRezerva1);
}

// Item n follows the n-th star whatever the input order, and one more star closes the text. {1
// Fabia, 4 a, 2 1.2} gives *Fabia*1.2**a*, with item 3 empty; no items gives only the closing
// star.
TEST(StockGenerator, TechnicalDataPutsEachItemAfterItsNumberOfStars) {
    EXPECT_EQ(stockgen::technicalData({{1, "Fabia"}, {4, "a"}, {2, "1.2"}}), "*Fabia*1.2**a*");
    EXPECT_EQ(stockgen::technicalData({}), "*");
}

namespace {

// Width and height from the baseline frame header of a JPEG file; {0, 0} when the bytes are
// not a whole JPEG (start and end markers, a frame header).
std::pair<int, int> jpegSize(const std::string& bytes) {
    // Needs the FF D8 start marker and the FF D9 end marker, with at least 5 bytes in all.
    const bool whole = bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
                       bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
    const std::size_t frame = bytes.find("\xFF\xC0");
    // After the FF C0 marker come a 2-byte length, a 1-byte precision, then height and width as
    // big-endian 16-bit values. So 9 bytes from the marker on must exist.
    if (!whole || frame == std::string::npos || frame + 9 > bytes.size())
        return {0, 0};
    const auto byte = [&](std::size_t i) { return int(std::uint8_t(bytes[frame + i])); };
    return {byte(7) * 256 + byte(8), byte(5) * 256 + byte(6)};
}

} // namespace

TEST(StockGenerator, PhotosAreDistinctJpegFilesWithTheirVariants) {
    TempDir dir;
    const StockVehicle v = fullVehicle();
    // Each name in fotky is written under Foto/, with its backslash taken as a separator, plus one
    // file for each variant suffix.
    stockgen::writePhotos(dir.path(), v, {"_WEB", "_MAX"});
    std::set<std::string> contents;
    for (const char* name : {"24001_1", "24001_2", "Škoda 3"}) {
        const fs::path photo = dir / ("Foto/" + std::string(name) + ".jpg");
        // The base picture is 640x480, _WEB is 160x120 and _MAX is 1024x768. Collecting the base
        // contents in a set checks that all three files differ.
        EXPECT_EQ(jpegSize(readBytes(photo)), std::make_pair(640, 480)) << photo;
        EXPECT_EQ(jpegSize(readBytes(stockgen::variantOf(photo, "_WEB"))),
                  std::make_pair(160, 120));
        EXPECT_EQ(jpegSize(readBytes(stockgen::variantOf(photo, "_MAX"))),
                  std::make_pair(1024, 768));
        contents.insert(readBytes(photo));
    }
    EXPECT_EQ(contents.size(), 3u);
}

TEST(StockGenerator, PictureLabelsAreClippedAndLibjpegErrorsThrow) {
    // A label too long for an 8x6 picture is clipped rather than refused, and the result is still
    // a whole JPEG.
    EXPECT_EQ(jpegSize(stockgen::jpegPicture(8, 6, {}, "1234567890/1234567890-1")),
              std::make_pair(8, 6));
    // JPEG dimensions are 16-bit, so a width of 70000 fails inside libjpeg and arrives as
    // std::runtime_error.
    EXPECT_THROW(stockgen::jpegPicture(70000, 1, {}, ""), std::runtime_error); // too wide
}
