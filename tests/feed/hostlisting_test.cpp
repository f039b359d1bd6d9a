// The photo host listing against real servers on 127.0.0.1: the credentials file from
// Python's http.server, the listing from pyftpdlib with the Windows path handler.

#include "base/scramble.h"
#include "base/textfile.h"
#include "feed/hostlisting.h"
#include "feed/photolists.h"
#include "installation/builtins.h"
#include "tests/support/serverprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kobrenta;
using namespace kobrenta::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Scrambles with the Subtract direction, so each field reads back to its plain text once
// parseCredentials applies the same key.
std::string scrambled(const std::string& plain, std::string_view key) {
    return scramble(plain, key, ScrambleDirection::Subtract);
}

// A credentials file as the photo host's maker publishes it.
std::string credentialsFile(const std::string& marker, const std::string& host,
                            const std::string& user, const std::string& password) {
    // Marker line first, then host, user and password, each scrambled with its own built-in key,
    // and a fifth line the parse has to tolerate.
    return joinLines({marker, scrambled(host, builtin::kCredentialsHostKey),
                      scrambled(user, builtin::kCredentialsUserKey),
                      scrambled(password, builtin::kCredentialsPasswordKey), "ignored"});
}

TEST(Credentials, ValidOnlyWithMarkerOneAndCutTo20) {
    const auto parsed =
        parseCredentials(credentialsFile("1", "ftp.example.cz:2121abcdef", "user", "pass\x8a\xff"));
    ASSERT_TRUE(parsed);
    // The host keeps only its first 20 characters: "ftp.example.cz:2121" is 19, so one letter of
    // "abcdef" survives.
    EXPECT_EQ(parsed->host, "ftp.example.cz:2121a");
    EXPECT_EQ(parsed->user, "user");
    // High bytes in the password come back unchanged after scramble and parse, and the password is
    // not cut.
    EXPECT_EQ(parsed->password, "pass\x8a\xff");
    // Only a marker that is exactly "1" counts: a leading or trailing space, "0" and an empty line
    // each fail.
    for (const std::string& marker :
         std::vector<std::string>{"1 ", "0", "", " 1", "1" + std::string(50, ' ')}) {
        EXPECT_FALSE(parseCredentials(credentialsFile(marker, "h", "u", "p"))) << marker;
    }
    // A lone marker line already gives a result, with no host, user or password lines after it.
    EXPECT_TRUE(parseCredentials("1"));
}

TEST(PhotoHostLogin, CredentialsWithHostElseBuiltInAccount) {
    // A non-empty host in the credentials wins, and the passive flag passed in is kept as given.
    const FtpLogin fromFile = photoHostLogin({"host:21", "u", "p"}, "builtin", "bp", false);
    EXPECT_EQ(fromFile.host, "host:21");
    EXPECT_EQ(fromFile.user, "u");
    EXPECT_FALSE(fromFile.passive);
    // With an empty host the built-in host and password are used, and the user is a fixed name
    // rather than the file's "u".
    const FtpLogin builtIn = photoHostLogin({"", "u", "p"}, "photo.host", "bp", true);
    EXPECT_EQ(builtIn.host, "photo.host");
    EXPECT_EQ(builtIn.user, "utexpkzafb");
    EXPECT_EQ(builtIn.password, "bp");
    // The pattern is a backslash path with a *.* mask, which is why the FTP server runs with the
    // Windows path handler.
    EXPECT_EQ(photoDirectoryPattern("Auto Praha"), "WWW\\Auto Praha\\Obr\\*.*");
}

class HostListingTest : public testing::Test {
protected:
    // Three names in mixed case, one a _MAX variant, placed in the directory the pattern for Auto
    // Praha points at.
    HostListingTest() {
        for (const char* name : {"img_01.jpg", "IMG_01_MAX.JPG", "Auto-7.Jpg"}) {
            ftpRoot.write(std::string("WWW/Auto Praha/Obr/") + name, "jpg");
        }
    }

    // Sorted so the comparison does not depend on the order in which the host returns its entries.
    std::vector<std::string> listed() {
        std::vector<std::string> names = readTextFile(local / kHostPhotoListFileName)->all();
        std::sort(names.begin(), names.end());
        return names;
    }

    // User photos matches the server's --user argument; passive mode is the default.
    FtpLogin login(const std::string& password = "secret") const {
        return {photoHost.host(), "photos", password, true};
    }

    // Members are built in declaration order, so the temporary roots exist before the server
    // processes that are given their paths.
    TempDir ftpRoot;
    TempDir httpRoot;
    TempDir local;
    ServerProcess photoHost{"ftp_server.py",
                            {ftpRoot.path().string(), "--windows", "--user", "photos"}};
    ServerProcess web{"http_server.py", {httpRoot.path().string()}};
};

TEST_F(HostListingTest, CredentialsDownloadedThenDeleted) {
    // Served over HTTP at the path the fetch asks for; the host field is the running FTP server's
    // address.
    httpRoot.write("config/Tebla.zip", credentialsFile("1", photoHost.host(), "photos", "secret"));
    const std::string url = "http://" + web.host() + "/config/Tebla.zip";
    const PhotoHostCredentials credentials =
        fetchCredentials(url, local / kCredentialsFileName, 20s);
    EXPECT_EQ(credentials.host, photoHost.host());
    EXPECT_EQ(credentials.user, "photos");
    EXPECT_EQ(credentials.password, "secret");
    EXPECT_FALSE(fs::exists(local / kCredentialsFileName));

    // An invalid file gives no credentials and is deleted all the same; a missing one too.
    httpRoot.write("config/Tebla.zip", credentialsFile("1 ", "h", "u", "p"));
    // An empty host is how a file that fails to parse shows in the result.
    EXPECT_EQ(fetchCredentials(url, local / kCredentialsFileName, 20s).host, "");
    EXPECT_FALSE(fs::exists(local / kCredentialsFileName));
    // A URL the server does not have fails the same way, without throwing.
    EXPECT_EQ(fetchCredentials(url + "x", local / kCredentialsFileName, 20s).host, "");
}

TEST_F(HostListingTest, ListsTheDealersPhotosUpperCased) {
    // Passive and active data connections must give the same list.
    for (const bool passive : {true, false}) {
        FtpConnection connection;
        FtpLogin active = login();
        active.passive = passive;
        connection.connect(active);
        writeHostPhotoList(connection, "Auto Praha", true, local / kHostPhotoListFileName);
        // The listing leaves the connection closed when it returns.
        EXPECT_FALSE(connection.isConnected());
        // Every name comes back upper-cased, the _MAX variant included.
        EXPECT_EQ(listed(),
                  (std::vector<std::string>{"AUTO-7.JPG", "IMG_01.JPG", "IMG_01_MAX.JPG"}));
    }
}

TEST_F(HostListingTest, DownloadOffGivesAnEmptyList) {
    local.write(kHostPhotoListFileName, "OLD.JPG\r\n");
    FtpConnection connection;
    connection.connect(login());
    writeHostPhotoList(connection, "Auto Praha", false, local / kHostPhotoListFileName);
    // With download off nothing is listed, yet the old list is still truncated to empty and the
    // connection closed.
    EXPECT_EQ(readBytes(local / kHostPhotoListFileName), "");
    EXPECT_FALSE(connection.isConnected());
}

TEST_F(HostListingTest, FailedListingKeepsTheOldListAndCloses) {
    const fs::path file = local / kHostPhotoListFileName;
    writeBytes(file, "OLD.JPG\r\n");
    struct Case {
        const char* name;
        std::string client;
        fs::path listFile;
        std::string error; // its start
        // A file size limit in bytes, unlimited unless a case sets it.
        rlim_t room = RLIM_INFINITY;
    };
    // A directory sits at the list file's path, so that file cannot be opened for writing.
    const fs::path blocked = local / "blocked" / kHostPhotoListFileName;
    fs::create_directories(blocked);
    const std::vector<Case> cases = {
        {"no such directory on the host", "Nobody", file, "550 "},
        {"list file cannot be written", "Auto Praha", blocked, cp("Nelze zapsat soubor ")},
        // A full disk names itself (the file size limit stands in for it).
        {"disk full", "Auto Praha", file, cp("Na disku není dost místa: ") + file.string(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpConnection connection;
        connection.connect(login());
        std::string error;
        {
            // The limit lives only for the listing call, so reading the old file below is not
            // limited.
            const test::FileSizeLimit limit(c.room);
            // Each case must fail with an error text that starts with the expected prefix; the 550
            // reply is the host refusing the missing client directory.
            error = errorOf([&] { writeHostPhotoList(connection, c.client, true, c.listFile); });
        }
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_FALSE(connection.isConnected());
        // The existing list keeps its content after each of these failures, so none of them leaves
        // a partly written list.
        EXPECT_EQ(readBytes(file), "OLD.JPG\r\n");
    }
}

} // namespace

// A photo host that stops sending its listing half-way fails it by the wait limit: an error
// that names its cause, which the listing's warning then shows. The old list stays.
TEST(HostListingLimit, AStalledListingEndsByTheWaitLimitNamingIt) {
    TempDir local;
    const fs::path file = local.write(kHostPhotoListFileName, "OLD.JPG\r\n");
    ServerProcess stalled("scripted_ftp_server.py", {"stall_listing"});
    FtpConnection connection;
    // Set before connecting; the expected message below quotes this one second.
    connection.setWaitLimit(1s);
    connection.connect({stalled.host(), "photos", "secret", true});
    std::string cause;
    try {
        writeHostPhotoList(connection, "Auto Praha", true, file);
    } catch (const Error& error) {
        // Only the cause line is kept from the caught error.
        cause = causeLine(error);
    }
    // The cause line starts with a newline, then the message naming the wait.
    EXPECT_EQ(cause, "\n" + cp("Server neodpovídá déle než 1 s."));
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(readBytes(file), "OLD.JPG\r\n");
}
