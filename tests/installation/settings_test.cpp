/*
 * Checks loadSettings and saveSettings on the line-per-value settings file, parseSelectionLimit,
 * and the readers of the other small installation files. loadSettings fills a Settings passed by
 * reference line by line, so a failed load leaves earlier lines set and later fields as they were.
 * The FTP password line is stored scrambled with the settings key. Files are written into a
 * TempDir with CRLF line ends, and readers that take a fallback return it when their file does not
 * exist.
 */
#include "base/cp1250.h"
#include "base/error.h"
#include "base/scramble.h"
#include "base/textfile.h"
#include "installation/builtins.h"
#include "installation/installationfiles.h"
#include "installation/settings.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kobrenta;
namespace test = kobrenta::test;
using kobrenta::test::TempDir;

namespace {

// Starts from a default-constructed Settings so the result shows only what loadSettings leaves in
// it.
Settings loaded(const std::filesystem::path& file) {
    Settings s;
    loadSettings(file, s);
    return s;
}

// Builds a password line as the file stores it: scrambled with the settings key in the Subtract
// direction, which loadSettings turns back into the plain text.
std::string scrambledForFile(const std::string& password) {
    return scramble(password, builtin::kSettingsPasswordKey, ScrambleDirection::Subtract);
}

} // namespace

// Without the file the built-in defaults apply, such as a limit of 150 and photos downloaded, and
// loading never creates the file.
TEST(Settings, NoFileGivesTheDefaultsAndCreatesNothing) {
    TempDir dir;
    const Settings s = loaded(dir / kSettingsFileName);
    EXPECT_TRUE(s.downloadPhotos);
    EXPECT_FALSE(s.firstPhotoOnly);
    EXPECT_EQ(s.selectionLimitText, "150");
    EXPECT_EQ(s.selectionLimit, 150);
    EXPECT_EQ(s.userName, builtin::kPlaceholderUserName);
    EXPECT_EQ(s.userPassword, test::cp("nezadáno"));
    EXPECT_EQ(s.ftpServer, builtin::kAdServerFtpHost);
    EXPECT_EQ(s.ftpUserName, "bzqwmdomqdzl");
    EXPECT_EQ(s.ftpPassword, builtin::defaultFtpPassword());
    EXPECT_EQ(s.importAddress, "");
    EXPECT_FALSE(std::filesystem::exists(dir / kSettingsFileName));
}

// A checkbox line counts as checked only when it is exactly "1": blanks around it, an empty line
// or any other text read as unchecked.
TEST(Settings, OnlyAOneChecksABox) {
    TempDir dir;
    struct Case {
        std::string line;
        bool checked;
    } cases[] = {{"1", true},   {"0", false}, {"ano", false},
                 {" 1", false}, {"", false},  {"1 ", false}};
    for (const auto& c : cases) {
        // Both checkbox lines get the same text, then a valid limit so the load meets no
        // conversion error.
        const auto file = dir.write("Kobrenta.ddd", c.line + "\r\n" + c.line + "\r\n150\r\n");
        const Settings s = loaded(file);
        EXPECT_EQ(s.downloadPhotos, c.checked) << '"' << c.line << '"';
        EXPECT_EQ(s.firstPhotoOnly, c.checked) << '"' << c.line << '"';
    }
}

// Lines absent after the third come back as empty strings, not as the defaults.
TEST(Settings, ThreeLineFileLeavesTheRestEmpty) {
    TempDir dir;
    const Settings s = loaded(dir.write("Kobrenta.ddd", "1\r\n1\r\n75\r\n"));
    EXPECT_EQ(s.selectionLimit, 75);
    EXPECT_EQ(s.userName, "");
    EXPECT_EQ(s.userPassword, "");
    EXPECT_EQ(s.ftpServer, "");
    EXPECT_EQ(s.ftpUserName, "");
    EXPECT_EQ(s.ftpPassword, "");
    EXPECT_EQ(s.importAddress, "");
}

TEST(Settings, LimitThatIsNoNumberStopsTheLoad) {
    TempDir dir;
    const auto file = dir.write("Kobrenta.ddd", "0\r\n1\r\nsto\r\nuser\r\npass\r\nhost\r\n"
                                                "ftpuser\r\nxx\r\naddress\r\n");
    Settings s = Settings::defaults();
    try {
        loadSettings(file, s);
        FAIL() << "no conversion error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'sto' is not a valid integer value");
    }
    EXPECT_FALSE(s.downloadPhotos); // lines 1 and 2 and the limit's text are set
    EXPECT_TRUE(s.firstPhotoOnly);
    EXPECT_EQ(s.selectionLimitText, "sto");
    EXPECT_EQ(s.userName, builtin::kPlaceholderUserName); // lines 4 to 9 are not read
    EXPECT_EQ(s.importAddress, "");
}

// Leading blanks and one sign are accepted; trailing or inner blanks, other characters, empty
// text, a lone or doubled sign and a value beyond int's range, e.g. "99999999999", each throw
// Error.
TEST(Settings, WholeNumberConversion) {
    struct Case {
        std::string text;
        bool valid;
        int value;
    } cases[] = {{"150", true, 150}, {"  42", true, 42}, {"-3", true, -3},
                 {"+7", true, 7},    {"", false, 0},     {"42 ", false, 0},
                 {"4 2", false, 0},  {"12x", false, 0},  {"99999999999", false, 0},
                 {"+-5", false, 0},  {"+", false, 0},    {"-", false, 0}};
    for (const auto& c : cases) {
        if (c.valid) {
            EXPECT_EQ(parseSelectionLimit(c.text), c.value) << c.text;
        } else {
            EXPECT_THROW(parseSelectionLimit(c.text), Error) << c.text;
        }
    }
}

// Every field survives a save and load except the FTP password, which loads as the built-in fixed
// password whatever was typed; the trailing blank of the user password survives too. The file
// starts "0", "1", "300", each CRLF-ended (11 bytes), then the user name.
TEST(Settings, SaveThenLoadGivesBackEveryValueButThePassword) {
    TempDir dir;
    Settings saved;
    saved.downloadPhotos = false;
    saved.firstPhotoOnly = true;
    saved.selectionLimitText = "300";
    saved.selectionLimit = 300;
    saved.userName = test::cp("Autobazar Žďár");
    saved.userPassword = "tajne heslo ";
    saved.ftpServer = "127.0.0.1:2121";
    saved.ftpUserName = "dealer";
    saved.ftpPassword = "typed by the user";
    saved.importAddress = "http://127.0.0.1/import/melvaron.php?file=autobazar.zip";
    const auto file = dir / kSettingsFileName;
    ASSERT_TRUE(saveSettings(file, saved));

    const Settings back = loaded(file);
    EXPECT_EQ(back.downloadPhotos, saved.downloadPhotos);
    EXPECT_EQ(back.firstPhotoOnly, saved.firstPhotoOnly);
    EXPECT_EQ(back.selectionLimitText, saved.selectionLimitText);
    EXPECT_EQ(back.selectionLimit, saved.selectionLimit);
    EXPECT_EQ(back.userName, saved.userName);
    EXPECT_EQ(back.userPassword, saved.userPassword);
    EXPECT_EQ(back.ftpServer, saved.ftpServer);
    EXPECT_EQ(back.ftpUserName, saved.ftpUserName);
    EXPECT_EQ(back.ftpPassword, builtin::fixedFtpPassword());
    EXPECT_EQ(back.importAddress, saved.importAddress);
    EXPECT_EQ(readFile(file)->substr(0, 17), "0\r\n1\r\n300\r\nAutoba");
}

// The limit's text is saved unchecked, so text that is no number makes the next load throw after
// the text has been set in the target.
TEST(Settings, LimitTypedAsLettersIsSavedAndFailsTheNextLoad) {
    TempDir dir;
    Settings s = Settings::defaults();
    s.selectionLimitText = test::cp("hodně");
    ASSERT_TRUE(saveSettings(dir / kSettingsFileName, s));
    Settings back;
    EXPECT_THROW(loadSettings(dir / kSettingsFileName, back), Error);
    EXPECT_EQ(back.selectionLimitText, test::cp("hodně"));
}

// Missing directories are not created: saveSettings returns false and the parent stays absent.
TEST(Settings, SaveIntoAMissingDirectoryWritesNothing) {
    TempDir dir;
    EXPECT_FALSE(saveSettings(dir / "missing" / kSettingsFileName, Settings::defaults()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The eighth line holds the scrambled FTP password, which loadSettings unscrambles; the ninth, the
// import address, is empty.
TEST(Settings, StoredPasswordLineIsUnscrambled) {
    TempDir dir;
    const auto file = dir.write("Kobrenta.ddd", "1\r\n0\r\n150\r\nu\r\np\r\nh\r\nf\r\n" +
                                                    scrambledForFile("S3cret") + "\r\n\r\n");
    EXPECT_EQ(loaded(file).ftpPassword, "S3cret");
}

// Only the exact upper-case words "ACTIVE" and "PASIVE" on the first line change the mode;
// anything else, including "PASSIVE" or an empty first line, returns the mode passed in, as does a
// file that does not exist.
TEST(InstallationFiles, TransferMode) {
    TempDir dir;
    struct Case {
        std::string content;
        TransferMode from, expected;
    } cases[] = {
        {"ACTIVE\r\n", TransferMode::Passive, TransferMode::Active},
        {"PASIVE\r\n", TransferMode::Active, TransferMode::Passive},
        {"active\r\n", TransferMode::Passive, TransferMode::Passive},
        {"PASSIVE\r\n", TransferMode::Active, TransferMode::Active},
        {"\r\nACTIVE\r\n", TransferMode::Passive, TransferMode::Passive},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readTransferMode(dir.write("Rezim_Pr.ddd", c.content), c.from), c.expected)
            << c.content;
    }
    EXPECT_EQ(readTransferMode(dir / "none.ddd", TransferMode::Passive), TransferMode::Passive);
}

// The second line of Sys_Nast.txt is the name, taken from the current-directory file when it
// exists, else from the settings-directory file, else the fallback.
TEST(InstallationFiles, ClientNameFromCurrentDirectoryFirst) {
    TempDir dir;
    const auto inSettings = dir.write("Setting/Sys_Nast.txt", "x\r\nZ Nastaveni\r\n");
    const auto inCurrent = dir / "cwd" / "Sys_Nast.txt";
    EXPECT_EQ(readClientName(inCurrent, inSettings, "old"), "Z Nastaveni");
    dir.write("cwd/Sys_Nast.txt", "x\r\nAutoBazar\r\n");
    EXPECT_EQ(readClientName(inCurrent, inSettings, "old"), "AutoBazar");
    EXPECT_EQ(readClientName(dir / "a", dir / "b", "old"), "old");
}

TEST(InstallationFiles, SellerHeaderSkipsLineThree) {
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 10; ++i) {
        text += "L" + std::to_string(i) + "\r\n";
    }
    const SellerHeader h = readSellerHeader(dir.write("Hlavicka.txt", text));
    EXPECT_EQ(h.firma, "L1");
    EXPECT_EQ(h.popisCinnosti, "L2");
    EXPECT_EQ(h.uliceCp, "L4");
    EXPECT_EQ(h.email, "L10");
    EXPECT_EQ(h.web, "");
    EXPECT_EQ(h.region, "");
    EXPECT_EQ(readSellerHeader(dir / "none.txt").firma, "");
}

// The first line of FTP_Host.ddd names the photo host; without the file the given built-in name is
// returned.
TEST(InstallationFiles, PhotoHostName) {
    TempDir dir;
    EXPECT_EQ(readPhotoHostName(dir / "none.ddd", "builtin"), "builtin");
    EXPECT_EQ(readPhotoHostName(dir.write("FTP_Host.ddd", "127.0.0.1:2121\r\n"), "builtin"),
              "127.0.0.1:2121");
}
