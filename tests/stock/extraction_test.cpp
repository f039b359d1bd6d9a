// The stock extraction on generated stock databases in an installation laid out as a dealer's
// PC has it. The expected interchange files in data/ are written by hand from the rules
// (windows-1250, CR LF); "{HOST}" in them stands for the host program's directory.

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"
#include "installation/aliases.h"
#include "installation/directories.h"
#include "stock/extraction.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "tools/stockgen/stocktables.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sys/stat.h>

using namespace kobrenta;
using kobrenta::test::cp;
using kobrenta::test::readBytes;
using kobrenta::test::TempDir;
using stockgen::EquipmentRecord;
using stockgen::StockVehicle;
using stockgen::technicalData;
namespace fs = std::filesystem;

namespace {

// An expected interchange file with "{HOST}" replaced by the host directory.
std::string expectedFile(const char* name, const std::string& host) {
    // Reads the named file as bytes from the folder given by KOBRENTA_STOCK_TESTDATA, so its
    // windows-1250 text and CR LF line ends reach the comparison unchanged.
    std::string text = readBytes(fs::path(KOBRENTA_STOCK_TESTDATA) / name);
    const std::string placeholder = "{HOST}";
    // Each search resumes after the host text just inserted, so a host path that contains "{HOST}"
    // is not replaced again. Example: "{HOST}Data/" with host "/t/Host/" becomes "/t/Host/Data/",
    // and the next search starts at 8.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + host.size())) {
        text.replace(at, placeholder.size(), host);
    }
    return text;
}

// An installation: the program in PRG/ with aliases.ini, Route.ddd and the database list
// file; the host program in Host/ with its stock databases in Data/ to Data4/, each behind
// its alias BAZAR1 to BAZAR4; the export's data folder in WWW_Export/Data/.
class Installation {
public:
    // aliases.ini gets the sections [BAZAR1] to [BAZAR4], each with a PATH line to its data
    // folder, and Route.ddd names the folder of database 1. The list file starts with only its
    // first line TRUE and an empty fifth line, and tests call databaseList to change it.
    Installation() {
        std::vector<std::string> aliases;
        for (int n = 1; n <= 4; ++n) {
            aliases.push_back("[BAZAR" + std::to_string(n) + "]");
            aliases.push_back("PATH=" + dataDir(n));
        }
        writeLines("PRG/aliases.ini", aliases);
        writeLines("PRG/Route.ddd", {dataDir(1)});
        databaseList({"TRUE", "FALSE", "FALSE", "FALSE", ""});
    }

    std::string host() const { return root_.dir() + "Host/"; }
    std::string dataDir(int database) const {
        // Database 1 has no number in its folder name: dataDir(1) ends in "Data/", while
        // dataDir(3) ends in "Data3/".
        return host() + (database == 1 ? "Data/" : "Data" + std::to_string(database) + "/");
    }
    std::string programDir() const { return root_.dir() + "PRG/"; }
    fs::path path(const std::string& relative) const { return root_ / relative; }

    void writeLines(const std::string& relative, const std::vector<std::string>& lines) const {
        // Parent folders are created first so that a path into a folder that does not exist yet,
        // such as PRG/, can be written.
        fs::create_directories(path(relative).parent_path());
        writeTextFile(path(relative), lines);
    }
    void databaseList(const std::vector<std::string>& lines) const {
        writeLines("PRG/Route_Seznam_Zobraz.ddd", lines);
    }
    // Always writes into Data/, the folder of database 1. The caller passes the raw text with its
    // own CR LF.
    void parameters(const std::string& ini) const {
        root_.write("Host/Data/INI/parametry.ini", ini);
    }
    // The file is empty. Its presence alone makes the extraction leave reserved vehicles out, as
    // the selection test shows.
    void leaveReservedOut() const { root_.write("WWW_Export/Data/Rezervovana_ne.ddd", ""); }

    void stock(int database, const std::vector<StockVehicle>& vehicles) const {
        fs::create_directories(fs::path(dataDir(database)));
        stockgen::writeStockTables(dataDir(database), vehicles);
    }
    // Files below a stock data directory, names with "/"; their content does not matter.
    void files(int database, const std::vector<std::string>& names) const {
        for (const auto& name : names) {
            // root_.write takes a path relative to the root, so the root prefix is cut from the
            // data folder. For example, dataDir(2) + "Foto/x.jpg" becomes "Host/Data2/Foto/x.jpg".
            root_.write(dataDir(database).substr(root_.dir().size()) + name, "jpeg");
        }
    }

    // Runs the extraction as the program does it and returns the interchange file.
    std::string extract() const {
        // Loads aliases from PRG/, resolves the directories and runs the extraction, which writes
        // PRG/ASCII_DLumo.TXT. Any Error it throws reaches the test, and on success the file is
        // read back.
        const Aliases aliases = Aliases::load(programDir());
        extractStock(resolveDirectories(programDir(), aliases), aliases);
        return interchangeFile();
    }
    std::string interchangeFile() const { return readBytes(path("PRG/ASCII_DLumo.TXT")); }

    // Extracts and returns the records of the interchange file, each as its 39 lines.
    std::vector<std::vector<std::string>> extractRecords() const {
        const auto lines = splitLines(extract());
        std::vector<std::vector<std::string>> result;
        // A short tail is kept as a short record rather than dropped, so a file whose line count
        // is no multiple of 39 shows up. For example, 80 lines give records of 39, 39 and 2 lines.
        for (std::size_t i = 0; i < lines.size(); i += 39) {
            result.emplace_back(lines.begin() + std::ptrdiff_t(i),
                                lines.begin() + std::ptrdiff_t(std::min(i + 39, lines.size())));
        }
        return result;
    }

private:
    TempDir root_;
};

// A vehicle on offer with an intake record that leaves every value empty.
StockVehicle onOffer(const std::string& cisZak) {
    StockVehicle v;
    // Only the order number and this state are set. The selection test shows that exactly this
    // spelling of the state is taken into the output.
    v.cisZak = cisZak;
    v.stavZakazky = cp("nabízeno");
    v.variantaTs = "0";
    return v;
}

// Line n (1-based) of every record.
std::vector<std::string> column(const std::vector<std::vector<std::string>>& records,
                                std::size_t n) {
    std::vector<std::string> values;
    for (const auto& record : records) {
        // n is 1-based like the line numbers of the format, so column(records, 1) gives the keys.
        // at() throws on a record too short to have line n.
        values.push_back(record.at(n - 1));
    }
    return values;
}

// A vehicle with every field filled. Its equipment text mixes "; " and ";" separators and ends in
// a blank, and its inspection month is padded with "_".
StockVehicle fullVehicle() {
    StockVehicle v = onOffer("24001");
    v.prodejCena = "129900";
    v.vykon = "77";
    v.fotky = {"Foto\\24001_1.jpg", "Foto\\24001_2.jpg"};
    v.druhVozidla = cp("osobní");
    v.znackaVozidla = cp("Škoda");
    v.vykupRezerva1 = technicalData({{1, "Octavia"},
                                     {2, "1.9 TDI Elegance"},
                                     {4, "B"},
                                     {5, "5"},
                                     {16, "A"},
                                     {18, "A"},
                                     {19, cp("5 + 2 místa")},
                                     {24, cp("limuzína")},
                                     {26, "CZ"}});
    v.vykupRezerva2 = cp("Garážováno, nekuřácké vozidlo.");
    v.barvaVozidla = cp("tmavě modrá");
    v.metaliza = true;
    v.palivo = "nafta";
    v.stavTachom = "187000";
    v.provozOd = "15.03.2008";
    v.pocetMajitelu = "1";
    v.stkDo = "_5/2027";
    v.obsahMotoru = "1896";
    v.vybava = cp("ABS; alarm;xenonové světlomety;tažná koule ");
    return v;
}

// Without VAT, a leasing take-over, the date of manufacture, LPG, an odometer reading with
// a blank inside, only a _MAX photo.
StockVehicle vanWithoutVat() {
    StockVehicle v = onOffer("24002");
    v.prodejCena = "100000";
    v.vykon = "51";
    v.fotky = {"Foto\\24002_1.jpg"};
    v.druhVozidla = cp("užitkový");
    v.znackaVozidla = "Fiat";
    v.vykupRezerva1 = technicalData({{1, "Doblo"},
                                     {2, "1.4 Cargo"},
                                     {4, "a"},
                                     {5, "3"},
                                     {13, "B"},
                                     {16, "N"},
                                     {19, "2"},
                                     {23, "A"},
                                     {26, "D"}});
    v.vykupRezerva2 = "Po servisu.";
    v.barvaVozidla = cp("Bílá");
    v.metaliza = false;
    v.palivo = "LPG";
    v.stavTachom = "125 000";
    v.mesicVyroby = "3";
    v.rokVyroby = "2004";
    v.pocetMajitelu = "2";
    v.stkDo = "__/____";
    v.variantaTs = "1";
    v.obsahMotoru = "1368";
    v.nosnost = "750";
    v.vybava = "el. okna;";
    return v;
}

// No technical data, no dates, no equipment record, a photo without a variant.
StockVehicle bareVehicle() {
    StockVehicle v = onOffer("24003");
    v.prodejCena = "45000";
    v.fotky = {"Foto\\24003_1.jpg"};
    v.druhVozidla = cp("osobní");
    v.znackaVozidla = "Ford";
    v.barvaVozidla = cp("stříbrná");
    v.palivo = "Benzin + elektro";
    v.stavTachom = "98000";
    v.variantaTs = "";
    v.equipmentRecord = EquipmentRecord::Missing;
    return v;
}

StockVehicle sold() {
    // The same data as fullVehicle under its own order number, with the sold state that the
    // selection leaves out.
    StockVehicle v = fullVehicle();
    v.cisZak = "24004";
    v.stavZakazky = cp("prodáno");
    return v;
}

// Reserved, without an intake record; its equipment is in TScheck.DB.
StockVehicle reservedWithoutIntake() {
    StockVehicle v = onOffer("24007");
    // The reservation name makes the vehicle reserved. The first test writes no marker file, so
    // this vehicle stays in the output.
    v.rezJmeno = cp("Jan Novák");
    v.prodejCena = "99000";
    v.vykon = "55";
    v.fotky = {"Foto\\24007_1.jpg"};
    v.hasIntake = false;
    v.vybava = "ABS;;x";
    v.equipmentRecord = EquipmentRecord::InTScheck;
    return v;
}

} // namespace

// With only database 1 listed, the keys carry no letter. The photo files cover a base photo with
// _WEB, one with only _MAX, one with no variant, and a _WEB variant whose base photo is absent.
TEST(Extraction, OneDatabaseWithoutPrefix) {
    Installation inst;
    inst.parameters("[DPH]\r\nDPHZaklSaz=21\r\nDPHSnizSaz=12\r\n");
    inst.stock(1, {fullVehicle(), vanWithoutVat(), sold(), bareVehicle(), reservedWithoutIntake()});
    inst.files(1, {"Foto/24001_1.jpg", "Foto/24001_1_WEB.jpg", "Foto/24001_2.jpg",
                   "Foto/24001_2_WEB.jpg", "Foto/24002_1.jpg", "Foto/24002_1_MAX.jpg",
                   "Foto/24003_1.jpg", "Foto/24007_1_WEB.jpg"});
    EXPECT_EQ(inst.extract(), expectedFile("one_database.txt", inst.host()));
}

// Both databases hold order number 500, and only the A and B key prefixes keep them apart. With
// the marker file written, the reserved 501 is left out. The first variant in database 2 is
// spelled "_web.JPG", and its second photo has both variants.
TEST(Extraction, TwoDatabasesWithPrefixes) {
    Installation inst;
    inst.databaseList({"TRUE", "TRUE", "FALSE", "FALSE", "FALSE"});
    inst.leaveReservedOut();

    StockVehicle suv = onOffer("500");
    suv.prodejCena = "100000";
    suv.vykon = "85";
    // This photo name contains a comma, although the photo list itself is comma-separated.
    suv.fotky = {"Foto\\500,a.jpg"};
    suv.druhVozidla = cp("terénní");
    suv.znackaVozidla = "Toyota";
    suv.vykupRezerva1 = technicalData(
        {{1, "RAV4"}, {2, "2.0 VVT-i"}, {4, "T"}, {23, "A"}, {24, "SUV 4x4"}, {26, "cz"}});
    suv.barvaVozidla = cp("černá");
    suv.metaliza = true;
    suv.palivo = "Benzin MIX";
    suv.stavTachom = "64000";
    suv.provozOd = "01.06.2015";
    suv.pocetMajitelu = "1";
    suv.stkDo = "06/2026";
    suv.obsahMotoru = "1998";
    suv.vybava = " ";
    StockVehicle reserved = onOffer("501");
    reserved.rezJmeno = cp("Petr Malý");
    inst.stock(1, {suv, reserved});
    inst.files(1, {"Foto/500,a_WEB.jpg"});

    StockVehicle passat = onOffer("500");
    passat.prodejCena = "250000";
    passat.vykon = "110";
    passat.fotky = {"Foto\\500_1.jpg", "Foto\\500_2.jpg"};
    passat.druhVozidla = cp("osobní");
    passat.znackaVozidla = "Volkswagen";
    passat.vykupRezerva1 = technicalData({{1, "Passat"},
                                          {2, "2.0 TDI Highline"},
                                          {4, "A"},
                                          {5, "4"},
                                          {16, "A"},
                                          {18, "A"},
                                          {19, "5"},
                                          {23, "a"},
                                          {26, "SK"}});
    passat.vykupRezerva2 = cp("Servisováno v autorizovaném servisu.");
    passat.barvaVozidla = cp("stříbrná");
    passat.metaliza = true;
    passat.palivo = "nafta";
    passat.stavTachom = "210500";
    passat.mesicVyroby = "11";
    passat.rokVyroby = "2012";
    passat.pocetMajitelu = "3";
    passat.stkDo = "12/2025";
    passat.variantaTs = "1";
    passat.obsahMotoru = "1968";
    passat.vybava = cp("Klimatizace;CD přehrávač;střešní okno;");
    StockVehicle trailer = onOffer("502");
    trailer.prodejCena = "37500";
    trailer.druhVozidla = cp("přívěs");
    trailer.znackaVozidla = "Agados";
    trailer.vykupRezerva1 = technicalData({{1, "Vezeko"}});
    trailer.barvaVozidla = cp("šedá");
    trailer.metaliza = false;
    trailer.rokVyroby = "2019";
    trailer.pocetMajitelu = "1";
    trailer.stkDo = "_3/2027";
    trailer.nosnost = "750";
    inst.stock(2, {passat, trailer});
    inst.files(2, {"Foto/500_1_web.JPG", "Foto/500_2_WEB.jpg", "Foto/500_2_MAX.jpg"});

    EXPECT_EQ(inst.extract(), expectedFile("two_databases.txt", inst.host()));
}

TEST(Extraction, OnlyVehiclesOnOfferAndReservedOnesOnlyWithoutTheMarkerFile) {
    Installation inst;
    std::vector<StockVehicle> stock;
    // Only the exact lower-case, accented state counts: the capitalised, the unaccented and the
    // sold state give no record. Keys run from "1" to "5" in order.
    for (const char* state : {"nabízeno", "nabízeno", "Nabízeno", "nabizeno", "prodáno"}) {
        stock.push_back(onOffer(std::to_string(stock.size() + 1)));
        stock.back().stavZakazky = cp(state);
    }
    // Record 2 is reserved. It is kept while the marker file is absent and left out once
    // leaveReservedOut writes the file.
    stock[1].rezJmeno = cp("Jan Novák");
    inst.stock(1, stock);
    EXPECT_EQ(column(inst.extractRecords(), 1), (std::vector<std::string>{"1", "2"}));
    inst.leaveReservedOut();
    EXPECT_EQ(column(inst.extractRecords(), 1), (std::vector<std::string>{"1"}));
}

TEST(Extraction, DatabaseListGivesKeysAliasesAndPhotoFolders) {
    Installation inst;
    // Databases 1 and 2 both get number 100, so only the letter prefix tells their records apart.
    // Databases 3 and 4 get 300 and 400.
    for (int n = 1; n <= 4; ++n) {
        const std::string number = n == 2 ? "100" : std::to_string(n * 100);
        StockVehicle v = onOffer(number);
        v.fotky = {"Foto\\" + number + ".jpg"};
        inst.stock(n, {v});
        inst.files(n, {"Foto/" + number + "_WEB.jpg"});
    }
    // Key, alias and the data folder of the photo, as in "A100 BAZAR1 Data".
    const auto summary = [&] {
        const auto records = inst.extractRecords();
        std::vector<std::string> result;
        for (const auto& r : records) {
            // Index 30 is the photo list, which starts with the host path. The first folder after
            // the host is the data folder: "/t/Host/Data2/Foto/100_WEB.jpg," gives "Data2".
            const std::string folder = r.at(30).substr(inst.host().size());
            result.push_back(r.at(0) + " " + r.at(1) + " " + folder.substr(0, folder.find('/')));
        }
        return result;
    };
    // Each list line enables one position. One enabled database gives bare keys unless the fifth
    // line is TRUE. With prefixes, the letter follows the database number (B for 2, D for 4), not
    // its rank among enabled ones. A fifth TRUE alone gives no records. A two-line list is read as
    // well.
    struct Case {
        std::vector<std::string> list;
        std::vector<std::string> records;
    } cases[] = {
        {{"TRUE", "FALSE", "FALSE", "FALSE", ""}, {"100 BAZAR1 Data"}},
        {{"TRUE", "", "", "", "TRUE"}, {"A100 BAZAR1 Data"}},
        {{"", "", "", "", "TRUE"}, {}},
        {{"", "", "", "TRUE", "FALSE"}, {"400 BAZAR4 Data4"}},
        {{"TRUE", "TRUE"}, {"A100 BAZAR1 Data", "B100 BAZAR2 Data2"}},
        {{"FALSE", "TRUE", "TRUE", "TRUE", "TRUE"},
         {"B100 BAZAR2 Data2", "C300 BAZAR3 Data3", "D400 BAZAR4 Data4"}},
    };
    for (const auto& c : cases) {
        inst.databaseList(c.list);
        EXPECT_EQ(summary(), c.records) << testing::PrintToString(c.list);
        // With no records, the interchange file is written empty rather than left over from the
        // previous case.
        if (c.records.empty()) {
            EXPECT_EQ(inst.interchangeFile(), "");
        }
    }
    // After a good run, removing the list file must raise Error and keep the previous interchange
    // file byte for byte.
    inst.databaseList({"TRUE"});
    const std::string before = inst.extract();
    fs::remove(inst.path("PRG/Route_Seznam_Zobraz.ddd"));
    EXPECT_THROW(inst.extract(), Error) << "no database list file: the stock is unknown";
    EXPECT_EQ(inst.interchangeFile(), before);
}

TEST(Extraction, DatesInspectionAndOdometer) {
    struct Case {
        const char *provozOd, *mesic, *rok, *stkDo, *tachom;
        // Lines 14, 15, 16, 21 and 22.
        std::vector<std::string> lines;
    } cases[] = {
        {"15.03.2004",
         "",
         "",
         "",
         "125000",
         {"125000", "2004-03-15", "15.03.2004", "0000-00-00", ""}},
        {"",
         "3",
         "2004",
         "__/____",
         "125 000",
         {"", "2004-03-01", "01/03/2004", "0000-01-01", "__/____"}},
        {"",
         "0",
         "1999",
         "_5/2009",
         " 98000",
         {" 98000", "1999-01-01", "01/01/1999", "2009-05-01", "_5/2009"}},
        {"", "11", "", "12/2010", "-5", {"-5", "0000-00-00", "", "2010-12-01", "12/2010"}},
        {"", "", "", "05/____", "2147483648", {"", "0000-00-00", "", "0000-05-01", "05/____"}},
        // The fields are cut to 15 characters before the rules apply.
        {"01.02.2000 12:00:00",
         "",
         "",
         "07/2011 (platnost)",
         "12345678901234567",
         {"", "2000-02-01", "01.02.2000 12:0", "2011-07-01", "07/2011 (platno"}},
    };
    Installation inst;
    std::vector<StockVehicle> stock;
    for (const auto& c : cases) {
        // Keys 1 to 6 follow the case order. Because records[i] is compared with cases[i], the
        // check relies on records coming out in table order.
        StockVehicle& v = stock.emplace_back(onOffer(std::to_string(stock.size() + 1)));
        v.provozOd = c.provozOd;
        v.mesicVyroby = c.mesic;
        v.rokVyroby = c.rok;
        v.stkDo = c.stkDo;
        v.stavTachom = c.tachom;
    }
    inst.stock(1, stock);
    const auto records = inst.extractRecords();
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<std::string> lines;
        for (std::size_t n : {14, 15, 16, 21, 22}) {
            lines.push_back(records[i].at(n - 1));
        }
        EXPECT_EQ(lines, cases[i].lines) << "case " << i + 1;
    }
}

TEST(Extraction, PriceWithoutVatAtTheRateOfParametryIni) {
    Installation inst;
    // Item 23 "A" goes with the net vehicle, which gets the price without VAT and "CENA BEZ DPH, "
    // before its note. The copy with "a" keeps the gross price and its note unchanged.
    StockVehicle net = onOffer("1");
    net.prodejCena = "100000";
    net.vykupRezerva1 = technicalData({{23, "A"}});
    net.vykupRezerva2 = cp("Odpočet DPH možný.");
    StockVehicle gross = net;
    gross.cisZak = "2";
    gross.vykupRezerva1 = technicalData({{23, "a"}});
    inst.stock(1, {net, gross});

    struct Case {
        const char* ini; // nullptr: no parametry.ini
        const char* netPrice;
    } cases[] = {
        {nullptr, "84033"},
        {"[DPH]\r\nDPHZaklSaz=21\r\n", "82644"},
        {"[DPH]\r\nDPHSnizSaz=15\r\n", "84033"},
        {"[Tisk]\r\nDPHZaklSaz=21\r\n", "84033"},
        {"[DPH]\r\nDPHZaklSaz=dvacet\r\n", "84033"},
    };
    // The cases run in turn on one installation, each parametry.ini replacing the last. 82644
    // matches 100000 / 1.21 with the fraction dropped. Without the file, without DPHZaklSaz under
    // [DPH], or with a non-numeric rate, 84033 matches 100000 / 1.19 the same way.
    for (const auto& c : cases) {
        if (c.ini) {
            inst.parameters(c.ini);
        }
        const auto records = inst.extractRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].at(24), c.netPrice) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(records[0].at(26), cp("CENA BEZ DPH, Odpočet DPH možný."));
        EXPECT_EQ(records[1].at(24), "100000");
        EXPECT_EQ(records[1].at(26), cp("Odpočet DPH možný."));
    }
}

TEST(Extraction, PhotoListTakesTheWebOrElseTheMaxVariantThatExists) {
    // Each case is one vehicle with its Fotky entries and the files that exist. _WEB wins over
    // _MAX, and a photo with neither is dropped. Variant suffixes match in any letter case and are
    // listed as spelled on disk. Every listed photo is followed by a comma.
    struct Case {
        std::vector<std::string> fotky;
        std::vector<std::string> files;
        std::string list; // "@" stands for the stock data directory
    } cases[] = {
        {{"Foto\\1_1.jpg"},
         {"Foto/1_1.jpg", "Foto/1_1_WEB.jpg", "Foto/1_1_MAX.jpg"},
         "@Foto/1_1_WEB.jpg,"},
        {{"Foto\\2_1.jpg"}, {"Foto/2_1_MAX.jpg"}, "@Foto/2_1_MAX.jpg,"},
        {{"Foto\\3_1.jpg"}, {"Foto/3_1.jpg"}, ""},
        {{"Foto\\4,1.jpg"}, {"Foto/4,1_WEB.jpg"}, "@Foto/4,1_WEB.jpg,"},
        {{"Foto\\5_1.jpg", "Foto\\5_2.jpg"},
         {"Foto/5_1_web.JPG", "Foto/5_2_Max.Jpg"},
         "@Foto/5_1_web.JPG,@Foto/5_2_Max.Jpg,"},
        {{"Foto\\6_1.jpg", "Foto\\6_2.jpg", "Foto\\6_3.jpg"},
         {"Foto/6_1_WEB.jpg", "Foto/6_3_MAX.jpg"},
         "@Foto/6_1_WEB.jpg,@Foto/6_3_MAX.jpg,"},
        // The stem is the path without its last four characters, whatever the extension.
        {{"Foto\\Sub\\7.jpeg"}, {"Foto/Sub/7._WEB.jpeg"}, "@Foto/Sub/7._WEB.jpeg,"},
        // Folders copied from Windows may differ in letter case too.
        {{"FOTO\\sub2\\9_1.jpg"}, {"Foto/Sub2/9_1_WEB.jpg"}, "@Foto/Sub2/9_1_WEB.jpg,"},
        {{}, {}, ""},
    };
    Installation inst;
    std::vector<StockVehicle> stock;
    for (const auto& c : cases) {
        // Each case gets key i+1, and its files are written under database 1 before the tables.
        stock.emplace_back(onOffer(std::to_string(stock.size() + 1))).fotky = c.fotky;
        inst.files(1, c.files);
    }
    inst.stock(1, stock);
    const auto lists = column(inst.extractRecords(), 31);
    ASSERT_EQ(lists.size(), std::size(cases));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::string expected = cases[i].list;
        // Every "@" becomes dataDir(1), the stock folder that starts each listed path.
        for (auto at = expected.find('@'); at != std::string::npos; at = expected.find('@', at)) {
            expected.replace(at, 1, inst.dataDir(1));
        }
        EXPECT_EQ(lists[i], expected) << "case " << i + 1;
    }
}

// Both CR LF and a lone LF become one blank, so the record keeps its 39 lines. Index 38 is still
// the 70-dash separator, and the next record starts with key "2".
TEST(Extraction, ALineBreakInsideAValueBecomesABlank) {
    Installation inst;
    StockVehicle first = onOffer("1");
    first.vykupRezerva2 = cp("Garážováno.\r\nNekuřák.\nTažné.");
    first.vykupRezerva1 = technicalData({{1, "Octavia\r\nCombi"}});
    inst.stock(1, {first, onOffer("2")});
    const auto records = inst.extractRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at(26), cp("Garážováno. Nekuřák. Tažné."));
    EXPECT_EQ(records[0].at(4), "Octavia Combi");
    EXPECT_EQ(records[0].at(38), std::string(70, '-'));
    EXPECT_EQ(records[1].at(0), "2");
}

TEST(Extraction, AliasMissingFromAliasesIniIsAnError) {
    Installation inst;
    inst.stock(1, {onOffer("1")});
    // aliases.ini is rewritten with BAZAR1 only while the list enables two databases, so the error
    // must name the missing BAZAR2.
    inst.writeLines("PRG/aliases.ini", {"[BAZAR1]", "PATH=" + inst.dataDir(1)});
    inst.databaseList({"TRUE", "TRUE"});
    try {
        inst.extract();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("BAZAR2"), std::string::npos) << error.what();
    }
}

TEST(Extraction, MissingOverviewTableIsAnErrorAndKeepsTheOldInterchangeFile) {
    Installation inst;
    inst.stock(1, {onOffer("1")});
    inst.stock(2, {onOffer("2")});
    inst.databaseList({"TRUE", "TRUE"});
    const std::string before = inst.extract();
    ASSERT_FALSE(before.empty());
    // The overview table of database 2 is removed after a good run. The error must name the table,
    // and the earlier interchange file must stay.
    fs::remove(inst.dataDir(2) + "Prehledy.DB");
    try {
        inst.extract();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("Prehledy.DB"), std::string::npos) << error.what();
    }
    EXPECT_EQ(inst.interchangeFile(), before);
}

// Whatever stands in place of a file the extraction reads or writes, the extraction ends at
// once with an Error that names it, and the interchange file stays as it was.
TEST(Extraction, WhatIsNoRegularFileIsAnErrorAtOnce) {
    Installation inst;
    inst.stock(1, {onOffer("1")});
    inst.stock(2, {onOffer("2")});
    inst.databaseList({"TRUE", "TRUE"});
    const std::string before = inst.extract();
    const fs::path overview = inst.dataDir(2) + "Prehledy.DB";
    const fs::path list = inst.path("PRG/Route_Seznam_Zobraz.ddd");
    const std::string listText = readBytes(list);
    // Each case puts a FIFO or a directory where a file was. It expects the error to name the path
    // and give the reason in windows-1250 form, then restores the saved bytes so the next case
    // starts from a working installation.
    struct Case {
        const char* name;
        fs::path file;
        bool fifo; // a FIFO, or else a directory
        const char* reason;
    } cases[] = {
        {"a FIFO as a stock table", overview, true, "je to roura"},
        {"a directory as a stock table", overview, false, "je to adresář"},
        {"a FIFO as the database list", list, true, "je to roura"},
    };
    for (const auto& c : cases) {
        const std::string saved = readBytes(c.file);
        fs::remove(c.file);
        if (c.fifo) {
            // If the FIFO were opened for reading, the test would wait for a writer instead of
            // failing.
            ASSERT_EQ(mkfifo(c.file.c_str(), 0600), 0);
        } else {
            fs::create_directory(c.file);
        }
        const std::string error = test::errorOf([&] { inst.extract(); });
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(cp(c.reason)), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(inst.interchangeFile(), before) << c.name;
        fs::remove(c.file);
        test::writeBytes(c.file, saved);
    }
    // Taken together, the restores must leave the list file as it was.
    EXPECT_EQ(readBytes(list), listText);
}

TEST(Extraction, AnInterchangeFileThatCannotBeWrittenIsAnErrorAndTheOldOneStays) {
    Installation inst;
    inst.stock(1, {onOffer("1")});
    const std::string before = inst.extract();
    inst.stock(1, {onOffer("1"), onOffer("2"), onOffer("3")});
    std::string error;
    {
        // FileSizeLimit is given the size of the one-record file, which is less than three records
        // need. It lives in this block so it ends before the checks below read files again.
        test::FileSizeLimit limit(before.size());
        error = test::errorOf([&] { inst.extract(); });
    }
    EXPECT_NE(error.find(inst.path("PRG/ASCII_DLumo.TXT").string()), std::string::npos) << error;
    // The earlier one-record file must still be there in full, so a failed write never replaces
    // it.
    EXPECT_EQ(inst.interchangeFile(), before);

    fs::remove(inst.path("PRG/ASCII_DLumo.TXT"));
    // A directory in place of the interchange file is refused too, with the directory reason.
    fs::create_directory(inst.path("PRG/ASCII_DLumo.TXT"));
    error = test::errorOf([&] { inst.extract(); });
    EXPECT_NE(error.find(cp("je to adresář")), std::string::npos) << error;
}
