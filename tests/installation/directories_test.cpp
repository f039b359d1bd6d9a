/*
 * Checks how resolveDirectories derives an installation's directories from the program directory
 * and an Aliases set, how Aliases reads its sections from an IniFile, and the lookup rules IniFile
 * keeps. Directory values end in a separator, and the derived ones append fixed relative parts to
 * the install root, so an empty root yields relative paths. TempDir backs the tests that look at
 * real files.
 */
#include "base/error.h"
#include "base/inifile.h"
#include "installation/aliases.h"
#include "installation/directories.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using kobrenta::test::TempDir;

// A final "PRG" directory is dropped in any case to give the root, otherwise the root is empty;
// "/srv/APRG/" shows the suffix is matched as text, giving "/srv/A", and the fixed part always
// uses "/" even after a backslash root.
TEST(Directories, InstallRootDropsAFinalPrgDirectory) {
    struct Case {
        std::string program, root, settings;
    } cases[] = {
        {"/srv/Auta/PRG/", "/srv/Auta/", "/srv/Auta/WWW_Export/Data/Setting/"},
        {"/srv/Auta/prg/", "/srv/Auta/", "/srv/Auta/WWW_Export/Data/Setting/"},
        {"C:\\Auta\\Prg\\", "C:\\Auta\\", "C:\\Auta\\WWW_Export/Data/Setting/"},
        {"/srv/Auta/Export/", "", "WWW_Export/Data/Setting/"},
        {"/srv/APRG/", "/srv/A", "/srv/AWWW_Export/Data/Setting/"},
        {"PRG/", "", "WWW_Export/Data/Setting/"},
        {"/srv/PRGX/", "", "WWW_Export/Data/Setting/"},
    };
    for (const auto& c : cases) {
        const Directories d = resolveDirectories(c.program, Aliases{});
        EXPECT_EQ(d.installRoot, c.root) << c.program;
        EXPECT_EQ(d.settings, c.settings) << c.program;
        EXPECT_EQ(d.exportData, c.root + "WWW_Export/Data/") << c.program;
        // With no BAZAR alias the export table directory is the program directory itself.
        EXPECT_EQ(d.exportTable, c.program) << "no alias BAZAR: the program directory";
    }
}

// The settings directory is used unless Foto.bmp is in the program directory; the check runs on
// each call, so the second call sees the newly written file.
TEST(Directories, PhotoIconFromTheProgramDirectoryWhenFotoBmpIsThere) {
    TempDir dir;
    const std::string program = dir.dir() + "PRG/";
    dir.write("WWW_Export/Data/Setting/Foto.bmp", "BM");
    std::filesystem::create_directories(dir / "PRG");
    EXPECT_EQ(resolveDirectories(program, Aliases{}).photoIcon,
              dir.dir() + "WWW_Export/Data/Setting/");
    dir.write("PRG/Foto.bmp", "BM");
    EXPECT_EQ(resolveDirectories(program, Aliases{}).photoIcon, program);
}

// Only the shape is checked: non-empty, ending in '/', and existing.
TEST(Directories, ProgramDirectoryIsWhereTheTestRuns) {
    const std::string dir = programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(dir));
}

// Section names match in any case ("bazar", "Bazar1"); PATH gains a trailing "/", backslashes
// become "/", a relative PATH resolves against the given program directory, and CODEPAGE is
// optional.
TEST(Aliases, ExportTableDirectoryAndCodePages) {
    const auto ini = IniFile::parse("[bazar]\r\nPath = /data/export\r\n"
                                    "[BAZAR1]\r\nPATH=stock1\\data\\\r\nCODEPAGE=852\r\n"
                                    "[BAZAR2]\r\nCODEPAGE=1250\r\n");
    const Aliases aliases = Aliases::fromIni(ini, "/opt/PRG/");
    ASSERT_TRUE(aliases.find("BAZAR"));
    EXPECT_EQ(aliases.find("BAZAR")->directory, "/data/export/");
    EXPECT_FALSE(aliases.find("BAZAR")->codePage);
    EXPECT_EQ(aliases.find("Bazar1")->directory, "/opt/PRG/stock1/data/");
    EXPECT_EQ(aliases.find("BAZAR1")->codePage, 852);
    EXPECT_FALSE(aliases.find("BAZAR2")) << "an alias without PATH is no alias";
    EXPECT_FALSE(aliases.find("BAZAR3"));
    // A BAZAR alias replaces the program directory as the export table directory.
    EXPECT_EQ(resolveDirectories("/opt/PRG/", aliases).exportTable, "/data/export/");
}

// A CODEPAGE that is no number makes fromIni throw Error rather than be ignored.
TEST(Aliases, CodePageThatIsNoNumberIsAnError) {
    const auto ini = IniFile::parse("[BAZAR1]\nPATH=/x\nCODEPAGE=cp1250\n");
    EXPECT_THROW(Aliases::fromIni(ini, "/opt/"), Error);
}

// load reads aliases.ini from the given directory; without the file it yields no aliases, and
// relative paths resolve against that same directory.
TEST(Aliases, MissingFileMeansNoAliases) {
    TempDir dir;
    EXPECT_FALSE(Aliases::load(dir.dir()).find("BAZAR"));
    dir.write("aliases.ini", "[BAZAR]\r\nPATH=db\r\n");
    EXPECT_EQ(Aliases::load(dir.dir()).find("BAZAR")->directory, dir.dir() + "db/");
}

// Sections and keys compare in any case, blanks around names and values are trimmed, surrounding
// double quotes go while inner blanks stay, and a value may itself hold "="; a missing key gives
// no value, or the default passed.
TEST(IniFile, WindowsProfileRules) {
    const auto ini = IniFile::parse("; comment\r\n"
                                    "[DPH]\r\n"
                                    "  dphzaklsaz =  19 \r\n"
                                    "DPHZaklSaz=5\r\n"
                                    "Quoted=\" a b \"\r\n"
                                    "Empty=\r\n"
                                    "[ Other ]\r\n"
                                    "Key=x=y\r\n");
    EXPECT_EQ(ini.value("dph", "DPHZaklSaz"), "19") << "first occurrence wins, blanks go";
    EXPECT_EQ(ini.value("DPH", "quoted"), " a b ");
    EXPECT_EQ(ini.value("DPH", "Empty"), "");
    EXPECT_EQ(ini.value("other", "key"), "x=y");
    EXPECT_FALSE(ini.value("DPH", "Missing"));
    EXPECT_EQ(ini.value("DPH", "Missing", "21"), "21");
    EXPECT_TRUE(ini.hasSection("Other"));
    EXPECT_FALSE(ini.hasSection("None"));
}
