// The demo installation: a folder the program can start in, with both stock databases
// readable, every listed photo present with its variant, the settings files in windows-1250
// with CR LF, and a re-run that keeps what the program wrote.

#include "base/textfile.h"
#include "paradox_fixtures.h"
#include "stock/paradox/table.h"
#include "tools/demo/installation.h"
#include "tools/stockgen/photos.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using namespace kobrenta::test;
using paradox::Table;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary directory with the demo in demo/. A one-line shell script is
// written first as the program file, and the first test compares its copy in PRG/ byte for byte.
struct Demo {
    TempDir temp;
    // Both paths are built from temp, so temp must stay declared above them, because members
    // initialise in declaration order.
    fs::path root = temp / "demo";
    fs::path program = temp / "kobrenta-export";

    Demo() {
        writeBytes(program, "#!/bin/sh\n");
        demo::createDemoInstallation(root, program);
    }
    // A file that cannot be read yields an empty vector, so it shows up as a failed comparison or
    // as an out_of_range from a later at().
    std::vector<std::string> lines(const std::string& file) const {
        return readTextFile(root / file).value_or(TextLines()).all();
    }
};

// The value of `key` in the `section` of an INI text (both as written).
std::string iniValue(const std::vector<std::string>& lines, const std::string& section,
                     const std::string& key) {
    // Each line starting with "[" switches inSection, so only keys under the matching header
    // count, and the first match wins. A missing key gives "". Example: "[BAZAR2]" followed by
    // "PATH=/d/Data2/" returns "/d/Data2/" for BAZAR2 and PATH, and the appended "=" keeps
    // "PATHX=" from matching.
    bool inSection = false;
    for (const std::string& line : lines) {
        if (line.starts_with("["))
            inSection = line == "[" + section + "]";
        else if (inSection && line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return "";
}

} // namespace

TEST(DemoInstallation, AliasesAndRouteLeadToTheTwoStockDatabases) {
    Demo demo;
    const auto aliases = demo.lines("PRG/aliases.ini");
    const std::string root = demo.root.string() + "/";
    EXPECT_EQ(iniValue(aliases, "BAZAR1", "PATH"), root + "Data/");
    EXPECT_EQ(iniValue(aliases, "BAZAR2", "PATH"), root + "Data2/");
    // An absent BAZAR alias gives "", and is_directory("") is false, so this also fails when the
    // alias is missing.
    EXPECT_TRUE(fs::is_directory(iniValue(aliases, "BAZAR", "PATH")));
    const std::string route = demo.lines("PRG/Route.ddd").at(0);
    // Searching back from size()-2 steps over a trailing "/". For "/t/demo/Data/" the slash before
    // "Data" is found, which leaves "/t/demo/".
    const std::size_t last = route.rfind('/', route.size() - 2);
    EXPECT_EQ(route.substr(0, last + 1), root); // cut at the second "/" from the end
    EXPECT_EQ(demo.lines("PRG/Route_Seznam_Zobraz.ddd"),
              (std::vector<std::string>{"TRUE", "TRUE", "FALSE", "FALSE", "FALSE"}));
    EXPECT_EQ(iniValue(demo.lines("Data/INI/parametry.ini"), "DPH", "DPHZaklSaz"), "21");
    EXPECT_EQ(readBytes(demo.root / "PRG/kobrenta-export"), "#!/bin/sh\n");
}

// Both Prehledy.DB tables together hold 40 records. Each line of a Fotky field, taken relative to
// its data folder, must name an existing photo that has a _WEB or _MAX variant.
TEST(DemoInstallation, FortyVehiclesWhosePhotosAllHaveAVariant) {
    Demo demo;
    std::size_t vehicles = 0;
    std::size_t photos = 0;
    for (const char* data : {"Data", "Data2"}) {
        Table overview(demo.root / data / "Prehledy.DB");
        vehicles += overview.recordCount();
        for (overview.first(); !overview.atEnd(); overview.next()) {
            // The line is taken by value so its backslashes can become "/" before it is joined
            // onto the data folder.
            for (std::string line : splitLines(overview.text("Fotky"))) {
                std::replace(line.begin(), line.end(), '\\', '/');
                const fs::path photo = demo.root / data / line;
                ++photos;
                EXPECT_TRUE(fs::exists(photo)) << photo;
                EXPECT_TRUE(fs::exists(stockgen::variantOf(photo, "_WEB")) ||
                            fs::exists(stockgen::variantOf(photo, "_MAX")))
                    << photo;
            }
        }
    }
    EXPECT_EQ(vehicles, 40u);
    EXPECT_GT(photos, 100u);
}

TEST(DemoInstallation, AktualHoldsRecordsOf27LinesKeyedByDatabaseAndOrderNumber) {
    Demo demo;
    const auto aktual = demo.lines("WWW_Export/Data/Aktual.txt");
    ASSERT_FALSE(aktual.empty());
    // A remainder would leave a partial last record that the loop below would index past, so
    // ASSERT stops the test first.
    ASSERT_EQ(aktual.size() % 27, 0u);
    for (std::size_t record = 0; record < aktual.size(); record += 27) {
        const std::string& key = aktual[record + 23];
        EXPECT_TRUE(key.starts_with("A24") || key.starts_with("B31")) << key;
        EXPECT_EQ(aktual[record + 17],
                  (key[0] == 'A' ? "Data\\Foto\\" : "Data2\\Foto\\") + key.substr(1) + "_1.jpg");
    }
}

TEST(DemoInstallation, SettingsFilesAreWindows1250WithCrLf) {
    Demo demo;
    for (const char* file : {"WWW_Export/Data/Setting/Hlavicka.txt",
                             "WWW_Export/Data/Setting/Sys_Nast.txt", "WWW_Export/Data/Rezim_Pr.ddd",
                             "WWW_Export/Data/Setting/FTP_Host.ddd", "PRG/Servery.ini"}) {
        const std::string bytes = readBytes(demo.root / file);
        EXPECT_TRUE(bytes.ends_with("\r\n")) << file;
        // Only the first line break is checked: the first LF must sit one byte after the first CR
        // LF.
        EXPECT_EQ(bytes.find("\n"), bytes.find("\r\n") + 1) << file;
    }
    const auto header = demo.lines("WWW_Export/Data/Setting/Hlavicka.txt");
    ASSERT_EQ(header.size(), 15u);
    // The value is compared through cp because the file holds windows-1250 bytes rather than the
    // encoding of the source literal.
    EXPECT_EQ(header[4], cp("Kolín"));
    EXPECT_EQ(demo.lines("WWW_Export/Data/Setting/Sys_Nast.txt").at(1), "AutoNovak");
    EXPECT_EQ(demo.lines("WWW_Export/Data/Rezim_Pr.ddd"), std::vector<std::string>{"PASIVE"});
    // "BM" is the signature a BMP file starts with.
    EXPECT_TRUE(readBytes(demo.root / "WWW_Export/Data/Setting/Foto.bmp").starts_with("BM"));
    // Nothing leaves loopback.
    for (const std::string& line : demo.lines("PRG/Servery.ini"))
        EXPECT_TRUE(line.empty() || line.starts_with("[") ||
                    line.find("127.0.0.1") != std::string::npos)
            << line;
}

// A re-run must leave files the program wrote alone and restore a removed stock table. A non-empty
// foreign folder must be refused and keep its single file.
TEST(DemoInstallation, RebuildingKeepsWhatTheProgramWroteAndForeignFoldersAreRefused) {
    Demo demo;
    writeBytes(demo.root / "PRG/Kobrenta.ddd", "1\r\n");
    writeBytes(demo.root / "WWW_Export/DB/dLumo.db", "marks");
    fs::remove(demo.root / "Data/Prehledy.DB");
    demo::createDemoInstallation(demo.root, demo.program);
    EXPECT_EQ(readBytes(demo.root / "PRG/Kobrenta.ddd"), "1\r\n");
    EXPECT_EQ(readBytes(demo.root / "WWW_Export/DB/dLumo.db"), "marks");
    EXPECT_TRUE(fs::exists(demo.root / "Data/Prehledy.DB"));

    const fs::path foreign = demo.temp / "documents";
    fs::create_directories(foreign);
    writeBytes(foreign / "letter.txt", "keep me");
    EXPECT_THROW(demo::createDemoInstallation(foreign, demo.program), std::runtime_error);
    EXPECT_EQ(fs::directory_iterator(foreign)->path().filename(), "letter.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(foreign), fs::directory_iterator()), 1);
}
