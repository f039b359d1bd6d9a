// The batch steps "load", "feed" and "send" (with "preview" and "history") end to end:
// kobrenta-demo builds an installation, the program copied into it runs as a process, and the
// export table is read through a connection of the test's own.

#include "base/cp1250.h"
#include "base/scramble.h"
#include "base/textfile.h"
#include "installation/builtins.h"
#include "tests/feed/feedfixture.h"
#include "tests/stock/oldtable.h"
#include "tests/store/tablesupport.h"
#include "tests/support/lockholder.h"
#include "tests/support/serverprocess.h"
#include "tests/support/standinserver.h"
#include "tests/support/testutil.h"
#include "tools/demo/demostock.h"
#include "tools/demo/installation.h"
#include "tools/stockgen/stocktables.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace kobrenta;
using kobrenta::test::RawDb;
using kobrenta::test::readBytes;
using kobrenta::test::TempDir;
namespace test = kobrenta::test;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err; // UTF-8
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// Runs `program` with `args` in the folder `cwd` and collects what it printed.
Outcome run(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd) {
    const fs::path out = cwd.parent_path() / "stdout.txt";
    const fs::path err = cwd.parent_path() / "stderr.txt";
    std::string command = "cd " + quoted(cwd.string()) + " && " + quoted(program.string());
    for (const auto& arg : args) {
        command += " " + quoted(arg);
    }
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(out), readBytes(err)};
}

// Every file below `dir` with its size and modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] =
                std::to_string(entry.file_size()) + "@" +
                std::to_string(entry.last_write_time().time_since_epoch().count());
        }
    }
    return files;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The keys the demo's vehicles on offer get, in the order of the stock tables.
std::vector<std::string> keysOnOffer() {
    std::vector<std::string> keys;
    for (int database = 1; database <= 2; ++database) {
        for (const auto& vehicle : demo::demoStock(database)) {
            if (vehicle.stavZakazky == test::cp("nabízeno")) {
                keys.push_back((database == 1 ? "A" : "B") + vehicle.cisZak);
            }
        }
    }
    return keys;
}

std::string counts(std::size_t marked, std::size_t total, const std::string& between = "") {
    return std::to_string(marked) + "   vybráno \n" + between + std::to_string(total) +
           "    celkem \n";
}

class BatchLoad : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(cwd);
        const Outcome demo = run(KOBRENTA_DEMO_FILE, {root.string(), KOBRENTA_PROGRAM_FILE}, cwd);
        ASSERT_EQ(demo.status, 0) << demo.err;
    }

    Outcome program(const std::vector<std::string>& args) {
        return run(root / "PRG/kobrenta-export", args, cwd);
    }
    Outcome load() { return program({"CAR-EXP", "--batch", "load"}); }
    fs::path tableFile() const { return root / "WWW_Export/DB/dLumo.db"; }
    std::vector<std::string> rows(const std::string& sql) { return RawDb(tableFile()).rows(sql); }
    void mark(const std::vector<std::string>& markedKeys) {
        RawDb db(tableFile());
        for (const auto& key : markedKeys) {
            db.exec("UPDATE dLumo SET OZNACENO = 1 WHERE CJ = '" + key + "'");
        }
    }
    void selectionLimit(const std::string& limit) {
        std::ofstream(root / "PRG/Kobrenta.ddd", std::ios::binary) << "0\r\n0\r\n"
                                                                   << limit << "\r\n";
    }

    void writeAddresses(const std::string& ftp, const std::string& http) {
        demo::pointAtServers(root, ftp, http);
    }

    TempDir dir;
    fs::path root = dir / "Auta";
    fs::path cwd = dir / "elsewhere";
    const std::vector<std::string> keys = keysOnOffer();
};

} // namespace

TEST_F(BatchLoad, FillsTheTableAndPrintsTheCounts) {
    ASSERT_FALSE(fs::exists(tableFile()));
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, counts(0, keys.size()));
    EXPECT_EQ(rows("SELECT CJ FROM dLumo ORDER BY PORADI"), keys);

    const std::string first = keys.front().substr(1);
    const std::string photo = (root / "Data/Foto").string() + "/" + first + "_1_WEB.jpg";
    EXPECT_EQ(rows("SELECT ALIAS, FOTO1, ZOB_FOTO1, OZNACENO, ODESLI_FOTO <> '' FROM dLumo "
                   "WHERE CJ = '" +
                   keys.front() + "'"),
              std::vector<std::string>{"BAZAR1|" + photo + "|1|NULL|1"});
    const auto inSecond =
        std::count_if(keys.begin(), keys.end(), [](auto& k) { return k[0] == 'B'; });
    EXPECT_EQ(rows("SELECT count(*) FROM dLumo WHERE ALIAS = 'BAZAR2'"),
              std::vector<std::string>{std::to_string(inSecond)});
}

TEST_F(BatchLoad, MarksSurviveASecondLoad) {
    ASSERT_EQ(load().status, 0);
    const std::vector<std::string> marked = {keys[0], keys[5], keys.back()};
    mark(marked);
    const auto before = rows("SELECT PORADI, CJ, OZNACENO FROM dLumo ORDER BY PORADI");

    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, counts(3, keys.size()));
    EXPECT_EQ(rows("SELECT PORADI, CJ, OZNACENO FROM dLumo ORDER BY PORADI"), before);
    EXPECT_EQ(rows("SELECT CJ FROM dLumo WHERE OZNACENO = 1 ORDER BY PORADI"), marked);
}

TEST_F(BatchLoad, WarnsWhenTheMarksExceedTheSelectionLimit) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2]});
    selectionLimit("3");
    EXPECT_EQ(load().err, counts(3, keys.size()));
    selectionLimit("2");
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              counts(3, keys.size(),
                     "Varování ...\nPOZOR - Došlo k překročení přednastaveného limitu počtu "
                     "(max. 2) vozidel pro odeslání na Kobrenta\n"));
}

TEST_F(BatchLoad, BrokenInstallationFailsWithTheErrorAndChangesNothing) {
    ASSERT_EQ(load().status, 0);
    mark({keys[1]});
    const auto table = rows("SELECT * FROM dLumo ORDER BY PORADI");
    fs::remove(root / "Data2/Prehledy.DB");

    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find((root / "Data2/Prehledy.DB").string()), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("celkem"), std::string::npos) << outcome.err;
    EXPECT_EQ(rows("SELECT * FROM dLumo ORDER BY PORADI"), table);
    // The start removed the last run's file; the failed extraction wrote no half of one.
    EXPECT_FALSE(fs::exists(root / "PRG/ASCII_DLumo.TXT"));
}

TEST_F(BatchLoad, ExtractWritesOnlyTheInterchangeFile) {
    const Outcome outcome = program({"CAR-EXP", "--batch", "extract"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(root / "PRG/ASCII_DLumo.TXT").substr(0, keys[0].size() + 2),
              keys[0] + "\r\n");
    EXPECT_FALSE(fs::exists(tableFile()));
}

// The usage names every step on a line of its own, --force and the exit statuses; an unknown
// step prints the same list on standard error, ends with status 2 and writes nothing.
TEST_F(BatchLoad, HelpAndAnUnknownStepListTheSteps) {
    const auto before = snapshot(root);
    const Outcome help = program({"CAR-EXP", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* line : {"\n  extract ", "\n  load ", "\n  feed ", "\n  send ", "\n  preview ",
                             "\n  history ", "\n  --force ", "\n  0  ", "\n  1  ", "\n  2  "}) {
        EXPECT_EQ(occurrences(help.out, line), 1u) << line << help.out;
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"CAR-EXP", "-h"},
                                                 {"CAR-EXP", "--batch", "--help"},
                                                 {"CAR-EXP", "--help", "--batch", "send"}}) {
        EXPECT_EQ(program(args).out, help.out) << testing::PrintToString(args);
    }

    for (const std::string step : {"nahrat", "", "Send"}) {
        const Outcome outcome = program({"CAR-EXP", "--batch", step});
        EXPECT_EQ(outcome.status, 2) << step;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "Neznámý krok dávkového režimu: " + step + "\n" + help.out);
    }
    EXPECT_EQ(snapshot(root), before);
}

TEST_F(BatchLoad, WithoutTheLaunchArgumentNothingHappens) {
    const auto before = snapshot(root);
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--help"},
                                                 {"-h", "CAR-EXP"},
                                                 {"car-exp", "--help"},
                                                 {"car-exp", "--batch", "load"},
                                                 {"--batch", "load"},
                                                 {"CAR-EXP ", "--batch", "load"},
                                                 {"XCAR-EXP", "--batch", "load"}}) {
        const Outcome outcome = program(args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args);
        EXPECT_EQ(outcome.out + outcome.err, "") << testing::PrintToString(args);
    }
    EXPECT_EQ(snapshot(root), before);
}

namespace {

// The batch step "feed" on the demo installation, its stand-in photo host served by pyftpdlib
// and http.server on ports of their own: the addresses the demo writes for the fixed ports of
// the stand-in ad server are pointed at them.
class BatchFeed : public BatchLoad {
protected:
    void SetUp() override {
        BatchLoad::SetUp();
        photoHost.emplace("ftp_server.py",
                          std::vector<std::string>{(root / "adserver/ftp").string(), "--windows",
                                                   "--user", demo::kPhotoHostUser, "--password",
                                                   demo::kPhotoHostPassword});
        web.emplace("http_server.py", std::vector<std::string>{(root / "adserver/http").string()});
        writeAddresses(photoHost->host(), web->host());
    }

    Outcome feed() { return program({"CAR-EXP", "--batch", "feed"}); }
    fs::path feedFile() const { return root / "PRG/prg.ddd"; }

    std::optional<test::ServerProcess> photoHost;
    std::optional<test::ServerProcess> web;
};

} // namespace

TEST_F(BatchFeed, WritesTheMarkedVehiclesWithReferencedAndEmbeddedPhotos) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2], keys[3]});
    const Outcome outcome = feed();
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string feed = readBytes(feedFile());
    EXPECT_EQ(occurrences(feed, "    <car>\r\n"), 4u);
    EXPECT_EQ(occurrences(feed, "<url>http://" + web->host() + "/foto/autonovak/obr/"), 4u);
    EXPECT_GT(occurrences(feed, "          <b64>"), 0u);
    EXPECT_EQ(test::schemaErrors(feedFile()), "");
    EXPECT_EQ(readBytes(root / "PRG/Obr_FTP_List.txt").find("24001_1.JPG\r\n"), 0u);
    EXPECT_FALSE(fs::exists(root / "PRG/Tebla_info.zip"));
    EXPECT_NE(outcome.err.find(counts(4, keys.size())), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Inzerce " + feedFile().string() +
                               ": vozidel 4, fotografií odkazem 4, vložených "),
              std::string::npos)
        << outcome.err;
}

// Without valid credentials the listing logs in with the built-in account on the host of
// FTP_Host.ddd.
TEST_F(BatchFeed, InvalidCredentialsFallBackToTheBuiltInAccount) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0]});
    photoHost.emplace("ftp_server.py",
                      std::vector<std::string>{(root / "adserver/ftp").string(), "--windows",
                                               "--user", std::string(builtin::kPhotoHostUserName),
                                               "--password", builtin::photoHostPassword()});
    writeAddresses("127.0.0.1:1", web->host());
    writeTextFile(root / "WWW_Export/Data/Setting/FTP_Host.ddd", {photoHost->host()});
    writeTextFile(root / "adserver/http/config/Tebla.zip", {"1 ", "x", "y", "z"});
    const Outcome outcome = feed();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The vehicle's first two photos lie on the photo host.
    EXPECT_EQ(occurrences(readBytes(feedFile()), "<url>"), 2u);
    EXPECT_FALSE(fs::exists(root / "PRG/Tebla_info.zip"));
}

TEST_F(BatchFeed, PhotoHostDownEndsTheStepBeforeTheFeed) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0]});
    photoHost.reset();
    web.reset();
    const Outcome outcome = feed();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("Varování ...\nNepodařilo se připojit k serveru Melvaron, "
                               "zkontrolujte připojení k internetu a znovu vyzkoušejte\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(feedFile()));
}

TEST_F(BatchFeed, FailedListingWarnsAndTheFeedGoesOn) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0]});
    fs::rename(root / "adserver/ftp/WWW/AutoNovak", root / "adserver/ftp/WWW/Other");
    writeTextFile(root / "PRG/Obr_FTP_List.txt", {"OLD.JPG"});
    const Outcome outcome = feed();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("Varování ...\nNepodařilo se načíst LISTING serveru\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(readBytes(root / "PRG/Obr_FTP_List.txt"), "OLD.JPG\r\n");
    EXPECT_EQ(occurrences(readBytes(feedFile()), "<url>"), 0u);
    EXPECT_EQ(test::schemaErrors(feedFile()), "");
}

// Stock texts holding bytes that windows-1250 leaves unassigned reach the feed as "?": the
// feed is valid windows-1250 for any reader (xmllint converts it without "input conversion
// failed"), and the step says once how many vehicles had them.
TEST_F(BatchFeed, BytesWindows1250LeavesUnassignedGoOutAsQuestionMarks) {
    std::vector<stockgen::StockVehicle> stock = demo::demoStock(1);
    for (auto& vehicle : stock) {
        if ("A" + vehicle.cisZak == keys[0] || "A" + vehicle.cisZak == keys[1]) {
            vehicle.vykupRezerva2 = "Nov\x81 motor, \x98 servis";
        }
    }
    stockgen::writeStockTables(root / "Data", stock);
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2]});

    const Outcome outcome = feed();

    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string feed = readBytes(feedFile());
    EXPECT_EQ(occurrences(feed, "<note>Nov? motor, ? servis</note>"), 2u);
    const Outcome xmllint =
        run("/usr/bin/xmllint", {"--noout", "--encode", "UTF-8", feedFile().string()}, cwd);
    EXPECT_EQ(xmllint.status, 0) << xmllint.err;
    EXPECT_EQ(xmllint.err.find("input conversion failed"), std::string::npos) << xmllint.err;
    EXPECT_EQ(occurrences(outcome.err, "Varování ...\nU 2 vozidel byly v textech znaky, které "
                                       "kódování windows-1250 nezná; v inzerci jsou nahrazeny "
                                       "znakem „?“.\n"),
              1u)
        << outcome.err;
}

// A photo that cannot be read no longer ends the feed: it is left out and its vehicle named.
TEST_F(BatchFeed, AnUnreadablePhotoIsLeftOutAndItsVehicleNamed) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1]});
    fs::remove_all(root / "adserver/ftp/WWW/AutoNovak"); // no listing: every photo embedded
    const std::vector<std::string> photo =
        rows("SELECT FOTO1 FROM dLumo WHERE CJ = '" + keys[1] + "'");
    ASSERT_EQ(photo.size(), 1u);
    test::writeBytes(photo[0], "");
    const std::vector<std::string> name =
        rows("SELECT ZNACKA_TYP FROM dLumo WHERE CJ = '" + keys[1] + "'");

    const Outcome outcome = feed();

    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("Varování ...\nNěkteré fotografie nelze přečíst (soubor je "
                               "nečitelný, prázdný, větší než 20 MB nebo to není JPEG), a proto "
                               "nejsou v inzerci. Týká se vozidel: " +
                               keys[1] + " " + name[0] + "\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(occurrences(readBytes(feedFile()), "    <car>\r\n"), 2u);
    EXPECT_EQ(test::schemaErrors(feedFile()), "");
}

// While a send holds the lock, the steps that write what it reads (load, feed, preview) stop
// at once and touch nothing, not even the leftovers of a killed run; those go at the next
// start that finds no send running.
TEST_F(BatchFeed, StepsStopWhileASendRunsAndLeftoversGoAtTheNextStart) {
    ASSERT_EQ(load().status, 0);
    const fs::path prg = root / "PRG";
    const std::vector<std::string> leftovers = {"prg.zip", "prg.zip.Xy12Ab", "prg.ddd.Ab12Cd",
                                                "Tebla_info.zip", "ASCII_DLumo.TXT"};
    for (const std::string& name : leftovers) {
        test::writeBytes(prg / name, "left by a killed run");
    }
    std::optional<test::ForeignSendLock> send(std::in_place, prg / "prg.lock");
    ASSERT_TRUE(send->held());
    const auto before = snapshot(root);
    for (const char* step : {"load", "feed", "preview"}) {
        const Outcome outcome = program({"CAR-EXP", "--batch", step});
        EXPECT_EQ(outcome.status, 1) << step;
        EXPECT_EQ(outcome.err, "Chyba\nOdesílání už probíhá.\n") << step;
    }
    EXPECT_EQ(snapshot(root), before);
    send.reset();

    ASSERT_EQ(load().status, 0);
    for (const std::string& name : leftovers) {
        EXPECT_EQ(name == "ASCII_DLumo.TXT", fs::exists(prg / name)) << name;
    }
    EXPECT_NE(readBytes(prg / "ASCII_DLumo.TXT"), "left by a killed run");
}

namespace {

// The whole send against the stand-in ad server, which also serves the photo host and the
// credentials file, on ports of its own.
class BatchSend : public BatchLoad {
protected:
    void startServer(const std::vector<std::string>& options = {}) {
        server.emplace(root / "adserver", options);
        writeAddresses(server->ftpHost(), server->httpHost());
    }

    Outcome send(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"CAR-EXP", "--batch", "send"};
        args.insert(args.end(), extra.begin(), extra.end());
        return program(args);
    }
    fs::path stored() const { return root / "adserver/ftp/kobrenta/autonovak.zip"; }
    std::string imports() const { return readBytes(root / "adserver/import.log"); }

    std::optional<test::StandInServer> server;
};

// The entries of an archive and one entry's bytes, as Python's zipfile reads them.
std::string zipEntries(const fs::path& archive) {
    const Outcome listing = run("/usr/bin/python3",
                                {"-c",
                                 "import sys,zipfile\nprint(zipfile.ZipFile(sys.argv[1])"
                                 ".namelist())",
                                 archive.string()},
                                archive.parent_path());
    return listing.out;
}

} // namespace

TEST_F(BatchSend, StoresTheFeedImportsItAndKeepsTheHistory) {
    startServer();
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2]});
    const Outcome outcome = send();
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    EXPECT_EQ(zipEntries(stored()), "['autonovak.xml']\n");
    const Outcome unpacked = run("unzip", {"-p", stored().string(), "autonovak.xml"}, root / "PRG");
    EXPECT_EQ(unpacked.out, readBytes(root / "PRG/autonovak.xml"));
    EXPECT_NE(unpacked.out.find("<id>" + keys[2] + "</id>"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "PRG/prg.ddd"));
    EXPECT_EQ(imports(), "GET /import/melvaron.php?file=autonovak.zip HTTP/1.1\n");
    EXPECT_NE(outcome.err.find("Vozidla byla zařazena do inzerce"), std::string::npos);

    const Outcome history = program({"CAR-EXP", "--batch", "history"});
    EXPECT_EQ(history.status, 0);
    EXPECT_NE(history.err.find(" 3        "), std::string::npos) << history.err;
    EXPECT_NE(history.err.find("importováno 200"), std::string::npos) << history.err;
}

// On a terminal the upload shows its progress line, rewritten in place; whatever comes after
// it starts on a line of its own.
TEST_F(BatchSend, TheProgressLineEndsBeforeTheNextMessage) {
    startServer();
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1]});
    const Outcome outcome =
        run(KOBRENTA_APP_TEST_DIR "/on_terminal.py",
            {(root / "PRG/kobrenta-export").string(), "CAR-EXP", "--batch", "send"}, cwd);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string clear = "\033[K"; // ends each showing of the progress line
    EXPECT_NE(outcome.err.find("100 %  "), std::string::npos) << outcome.err;
    std::istringstream lines(outcome.err);
    for (std::string line; std::getline(lines, line);) {
        const auto last = line.rfind(clear);
        EXPECT_TRUE(last == std::string::npos || last + clear.size() == line.size()) << line;
    }
    EXPECT_NE(outcome.err.find(clear + "\nInformace ...\n"), std::string::npos) << outcome.err;
}

// A client name with Czech letters: the archive lies on the server's disk under the name's
// windows-1250 bytes, and the import asks for exactly those bytes, so the server finds it.
TEST_F(BatchSend, AClientNameWithCzechLettersIsStoredAndImportedUnderTheSameBytes) {
    startServer();
    writeTextFile(root / "WWW_Export/Data/Setting/Sys_Nast.txt",
                  {test::cp("AUTO ČERMÁK s.r.o."), test::cp("Auto Čermák")});
    ASSERT_EQ(load().status, 0);
    mark({keys[0]});
    const Outcome outcome = send();
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    EXPECT_EQ(test::fileNamesIn(root / "adserver/ftp/kobrenta"),
              std::vector<std::string>{test::cp("auto čermák.zip")});
    EXPECT_EQ(imports(), "GET /import/melvaron.php?file=auto%20%E8erm%E1k.zip HTTP/1.1\n");
    EXPECT_NE(outcome.err.find("Vozidla byla zařazena do inzerce"), std::string::npos)
        << outcome.err;
    const Outcome history = program({"CAR-EXP", "--batch", "history"});
    EXPECT_NE(history.err.find("importováno 200"), std::string::npos) << history.err;
}

// A send that would take off most of the offer stops unless forced; the preview tells it
// without sending anything.
TEST_F(BatchSend, TheGuardStopsASendThatEmptiesTheOfferUnlessForced) {
    startServer();
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]});
    ASSERT_EQ(send().status, 0);
    RawDb(tableFile()).exec("UPDATE dLumo SET OZNACENO = 0");

    const Outcome preview = program({"CAR-EXP", "--batch", "preview"});
    EXPECT_EQ(preview.status, 0);
    EXPECT_NE(preview.err.find("Nová: 0, změněná: 0 (cena: 0), stažená z inzerce: 6"),
              std::string::npos)
        << preview.err;
    const Outcome refused = send();
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Pozor: odesláním bude z inzerce staženo 6 z 6 dosud "
                               "inzerovaných vozidel. Opravdu odeslat?"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(occurrences(imports(), "GET "), 1u);
    EXPECT_EQ(send({"--force"}).status, 0);
    EXPECT_EQ(occurrences(imports(), "GET "), 2u);
}

// The guard stands when the history cannot show what was sent: without a readable archive
// it goes by the recorded count, and where even that is lost it refuses with the reason,
// unless forced. Each step damages the history further.
TEST_F(BatchSend, TheGuardStandsWhenTheHistoryCannotBeRead) {
    startServer();
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]});
    ASSERT_EQ(send().status, 0);
    RawDb(tableFile()).exec("UPDATE dLumo SET OZNACENO = 0");
    const fs::path history = root / "WWW_Export/Data/Historie";
    const std::string counted = "Pozor: odesláním bude z inzerce staženo 6 z 6 dosud "
                                "inzerovaných vozidel. Opravdu odeslat?";
    struct Step {
        const char* name;
        std::function<void()> damage;
        std::string reason, warning;
    };
    const std::vector<Step> steps = {
        {"the archive cut",
         [&] {
             for (const auto& entry : fs::directory_iterator(history)) {
                 if (entry.path().extension() == ".zip") {
                     fs::resize_file(entry.path(), entry.file_size() / 2);
                 }
             }
         },
         "je zkrácený nebo nahrazený", counted},
        {"Historie deleted", [&] { fs::remove_all(history); }, "chybí.", counted},
        {"the index damaged as well",
         [&] { test::writeBytes(root / "WWW_Export/Data/Historie.idx", "?\r\n"); },
         "je poškozen (řádek 1)",
         "Pozor: historie odesílání nedovoluje zjistit, kolik vozidel bude odesláním staženo z "
         "inzerce. Opravdu odeslat?"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.damage();
        const Outcome refused = send();
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("Změny oproti poslednímu odeslání nelze zjistit"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find(step.reason), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(step.warning), std::string::npos) << refused.err;
    }
    EXPECT_EQ(occurrences(imports(), "GET "), 1u);
    EXPECT_EQ(send({"--force"}).status, 0);
    EXPECT_EQ(occurrences(imports(), "GET "), 2u);
}

// An import that the server does not confirm is no success.
TEST_F(BatchSend, AnImportErrorStatusFailsTheSend) {
    startServer({"--import-status", "500"});
    const Outcome outcome = send();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("Server Kobrenta nepotvrdil zařazení vozidel do inzerce"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(fs::exists(stored()));
}

// The built-in FTP passwords never stand in the executable as text: a look at its bytes (or
// strings(1)) finds none of them.
TEST(Executable, HoldsNoBuiltInPasswordAsText) {
    const std::string executable = readBytes(KOBRENTA_PROGRAM_FILE);
    ASSERT_GT(executable.size(), 100'000u);
    for (const std::string& password : {builtin::fixedFtpPassword(), builtin::defaultFtpPassword(),
                                        builtin::photoHostPassword()}) {
        EXPECT_EQ(executable.find(password), std::string::npos) << password;
    }
}

// The dealer's program may start this one twice: the two loads take the table one after the
// other, so neither appends a vehicle the other has appended.
TEST_F(BatchLoad, TwoLoadsStartedTogetherAppendNoVehicleTwice) {
    const fs::path program = root / "PRG/kobrenta-export";
    std::string both;
    for (const char* n : {"1", "2"}) {
        both += "(" + quoted(program.string()) + " CAR-EXP --batch load >/dev/null 2>" +
                quoted((dir / ("err" + std::string(n))).string()) + "; echo $? >" +
                quoted((dir / ("status" + std::string(n))).string()) + ") & ";
    }
    for (int run = 0; run < 8; ++run) {
        fs::remove(tableFile());
        const std::string command = "cd " + quoted(cwd.string()) + " && " + both + "wait";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readBytes(dir / "status1") + readBytes(dir / "status2"), "0\n0\n")
            << readBytes(dir / "err1") << readBytes(dir / "err2");
        EXPECT_EQ(rows("SELECT CJ FROM dLumo ORDER BY PORADI"), keys) << "run " << run;
    }
}

// A database list left empty by a crash enables no database: the load empties the table. Once
// the list is mended, the vehicles come back with their marks, and the load says so.
TEST_F(BatchLoad, AnEmptyDatabaseListCostsNoMarks) {
    ASSERT_EQ(load().status, 0);
    mark({keys[0], keys[5]});
    const fs::path list = root / "PRG/Route_Seznam_Zobraz.ddd";
    const std::string listText = readBytes(list);
    test::writeBytes(list, "");
    EXPECT_EQ(load().err, counts(0, 0));

    test::writeBytes(list, listText);
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, counts(2, keys.size()) + "Informace ...\nObnoveno " +
                               std::to_string(keys.size()) +
                               " rozhodnutí u vozidel, která se vrátila do nabídky.\n");
    EXPECT_EQ(rows("SELECT CJ FROM dLumo WHERE OZNACENO = 1 ORDER BY PORADI"),
              (std::vector<std::string>{keys[0], keys[5]}));
    EXPECT_EQ(load().err, counts(2, keys.size())) << "told once";
}

// Notepad saves aliases.ini with a byte-order mark; the alias BAZAR on its first line still
// leads to the export table, not to a new empty one in the program directory.
TEST_F(BatchLoad, AliasesSavedWithAByteOrderMarkKeepTheTable) {
    ASSERT_EQ(load().status, 0);
    mark({keys[1]});
    const fs::path aliases = root / "PRG/aliases.ini";
    test::writeBytes(aliases, "\xEF\xBB\xBF" + readBytes(aliases));

    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, counts(1, keys.size()));
    EXPECT_FALSE(fs::exists(root / "PRG/dLumo.db"));
}

TEST_F(BatchLoad, AFifoInPlaceOfAStockTableEndsTheLoadAtOnce) {
    ASSERT_EQ(load().status, 0);
    const auto table = rows("SELECT * FROM dLumo ORDER BY PORADI");
    const fs::path overview = root / "Data2/Prehledy.DB";
    fs::remove(overview);
    ASSERT_EQ(mkfifo(overview.c_str(), 0600), 0);

    const Outcome outcome =
        run("/usr/bin/timeout",
            {"20", (root / "PRG/kobrenta-export").string(), "CAR-EXP", "--batch", "load"}, cwd);
    EXPECT_EQ(outcome.status, 1) << "124: the load hung on the FIFO";
    EXPECT_NE(outcome.err.find(overview.string()), std::string::npos) << outcome.err;
    EXPECT_EQ(rows("SELECT * FROM dLumo ORDER BY PORADI"), table);
}

// A dealer coming from the earlier export module: its table dLumo.DB in the export table's
// folder is taken over at the first start, and the load keeps its marks.
TEST_F(BatchLoad, TakesOverTheEarlierModulesTableAtTheFirstStart) {
    test::writeOldTable(root / "WWW_Export/DB/dLumo.DB",
                        {{1, {{"CJ", keys[2]}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "True"}}},
                         {2, {{"CJ", keys[4]}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "True"}}},
                         {3, {{"CJ", "A999"}, {"ALIAS", "BAZAR1"}, {"OZNACENO", "True"}}}});
    const Outcome outcome = load();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "Informace ...\nPřevzato 3 vozidel s jejich značkami z původní tabulky "
                           "dLumo.DB.\n" +
                               counts(2, keys.size()));
    EXPECT_EQ(rows("SELECT CJ FROM dLumo WHERE OZNACENO = 1 ORDER BY PORADI"),
              (std::vector<std::string>{keys[2], keys[4]}));
    EXPECT_EQ(load().err, counts(2, keys.size())) << "taken over once";
}
