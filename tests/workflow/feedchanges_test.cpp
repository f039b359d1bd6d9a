#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "workflow/feedchanges.h"

#include <QProcess>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kobrenta;
using test::cp;

namespace {

struct Car {
    std::string id, price;
    std::vector<std::string> photos; // url texts
    std::string note;
};

// A feed laid out as the feed writer lays it out, in windows-1250.
std::string feedOf(const std::vector<Car>& cars) {
    std::string feed = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n"
                       "<cars xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" >\r\n  <cars>\r\n"
                       "    <client>x</client>\r\n";
    for (const Car& car : cars) {
        feed += "    <car>\r\n      <id>" + car.id + "</id>\r\n" +
                cp("      <manufacturer>Škoda</manufacturer>\r\n") +
                "      <model>Octavia</model>\r\n      <price_base>" + car.price +
                "</price_base>\r\n      <note>" + car.note +
                "</note>\r\n"
                "      <equipment>\r\n      <equipment_id>12</equipment_id>\r\n"
                "      </equipment>\r\n      <photos>\r\n";
        for (const std::string& photo : car.photos) {
            feed += "        <photo>\r\n          <url>" + photo +
                    "</url>\r\n          <main>0</main>\r\n        </photo>\r\n";
        }
        feed += "      </photos>\r\n    </car>\r\n";
    }
    return feed + "  </cars>\r\n</cars>\r\n";
}

FeedVehicles scan(const std::string& feed, std::size_t piece) {
    FeedScanner scanner;
    for (std::size_t at = 0; at < feed.size(); at += piece) {
        scanner.add(std::string_view(feed).substr(at, piece));
    }
    return scanner.finish();
}

} // namespace

TEST(FeedChanges, AddedRemovedChangedAndUnchangedByKey) {
    const std::string before = feedOf({{"A", "100", {"a1"}, ""},
                                       {"B", "200", {"b1", "b2"}, ""},
                                       {"C", "300", {}, ""},
                                       {"D", "400", {}, ""},
                                       {"E", "500", {}, "old"}});
    const std::string after = feedOf({{"A", "100", {"a1"}, ""},
                                      {"B", "200", {"b1", "b3"}, ""},
                                      {"C", "290", {}, ""},
                                      {"E", "500", {}, cp("nová poznámka")},
                                      {cp("Č"), "10", {}, ""}});
    // The feed arrives in blocks of any size, down to single bytes.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, after.size()}) {
        SCOPED_TRACE(piece);
        const FeedChanges changes = compareFeeds(scan(before, piece), scan(after, piece));
        EXPECT_EQ(changesSummary(changes),
                  cp("Nová: 1, změněná: 3 (cena: 1), stažená z inzerce: 1"));
        ASSERT_EQ(changes.changed.size(), 3u);
        EXPECT_EQ(changes.changed[0].photos, std::pair(std::size_t{2}, std::size_t{2}));
        EXPECT_EQ(changes.changed[1].price, std::pair(std::string("300"), std::string("290")));
        EXPECT_TRUE(changes.changed[2].other);
        EXPECT_FALSE(changes.changed[2].price);
    }
    const FeedChanges changes = compareFeeds(scan(before, 64), scan(after, 64));
    EXPECT_EQ(changesDetails(changes), cp("Nová vozidla (1):\n  Č  Škoda Octavia\n"
                                          "Změněná vozidla (3):\n"
                                          "  B  Škoda Octavia: fotografie (2 -> 2)\n"
                                          "  C  Škoda Octavia: cena 300 -> 290\n"
                                          "  E  Škoda Octavia: další údaje\n"
                                          "Stažená z inzerce (1):\n  D  Škoda Octavia\n"));
}

TEST(FeedChanges, FirstSendAndEmptyPreviousFeed) {
    const FeedVehicles current = scan(feedOf({{"A", "1", {}, ""}, {"B", "2", {}, ""}}), 100);
    EXPECT_EQ(changesSummary(compareFeeds(std::nullopt, current)),
              cp("První odeslání: o dřívějším odeslání není záznam, všech 2 vozidel bude nových."));
    EXPECT_EQ(changesSummary(compareFeeds(scan(feedOf({}), 100), current)),
              cp("Nová: 2, změněná: 0 (cena: 0), stažená z inzerce: 0"));
}

TEST(FeedChanges, GuardAgainstTakingOffMostOfTheOffer) {
    struct Case {
        std::size_t before, kept;
        bool warned;
    };
    for (const Case c : {Case{10, 5, false}, Case{5, 1, false}, Case{9, 4, true}, Case{6, 0, true},
                         Case{100, 60, false}}) {
        SCOPED_TRACE(std::to_string(c.before) + " kept " + std::to_string(c.kept));
        std::vector<Car> before;
        for (std::size_t i = 0; i < c.before; ++i) {
            before.push_back({std::to_string(i), "1", {}, ""});
        }
        const std::vector<Car> after(before.begin(), before.begin() + static_cast<long>(c.kept));
        const FeedChanges changes =
            compareFeeds(scan(feedOf(before), 4096), scan(feedOf(after), 4096));
        EXPECT_EQ(takesOffTooMany(changes), c.warned);
    }
    const FeedChanges nine = compareFeeds(scan(feedOf({{"1", "", {}, ""},
                                                       {"2", "", {}, ""},
                                                       {"3", "", {}, ""},
                                                       {"4", "", {}, ""},
                                                       {"5", "", {}, ""},
                                                       {"6", "", {}, ""}}),
                                               4096),
                                          scan(feedOf({}), 4096));
    EXPECT_EQ(takeOffWarning(nine),
              cp("Pozor: odesláním bude z inzerce staženo 6 z 6 dosud inzerovaných vozidel. "
                 "Opravdu odeslat?"));
}

// A feed that cannot be read is an Error with the parser's reason in a Czech sentence;
// libxml2 itself prints nothing on standard error.
TEST(FeedChanges, BrokenFeedsAreErrorsAndNothingReachesStandardError) {
    std::string many = "<cars><cars>";
    for (int i = 0; i <= 50'000; ++i) {
        many += "<car><id>" + std::to_string(i) + "</id></car>";
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"unclosed element", "<cars><cars><car></cars>"},
        {"cut short", feedOf({}).substr(0, 80)},
        {"a byte windows-1250 leaves undefined", feedOf({{"A", "1", {}, "bad \x81 byte"}})},
        {"an undeclared entity", "<cars><cars><car><note>&nic;</note></car></cars></cars>"},
        {"a comment of 11 MB", "<cars><!--" + std::string(11'000'000, '-') + "x--></cars>"},
        {"more vehicles than any dealer offers", many + "</cars></cars>"},
    };
    for (const auto& [name, feed] : cases) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        const std::string error = test::errorOf([&] { scan(feed, 64 * 1024); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(error.starts_with(cp("Soubor inzerce nelze přečíst (řádek "))) << error;
        EXPECT_EQ(error.find(cp("(řádek 0)")), std::string::npos) << error;
    }
}

// An archive whose feed inflates to a text element of a gigabyte is read with its memory
// bounded: a child process whose address space could not hold the text reads it.
TEST(FeedChanges, AGigabyteTextElementIsReadInBoundedMemory) {
    test::TempDir dir;
    const std::filesystem::path archive = dir / "huge.zip";
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys,zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                  " with z.open('auto.xml','w',force_zip64=True) as f:\n"
                  "  f.write(b'<?xml version=\"1.0\" encoding=\"windows-1250\" ?><cars><cars>"
                  "<car><id>A</id><price_base>1</price_base><note>')\n"
                  "  block=b'x'*(1<<20)\n"
                  "  for i in range(1024): f.write(block)\n"
                  "  f.write(b'</note></car><car><id>B</id></car></cars></cars>')\n",
                  QString::fromStdString(archive.string())});
    ASSERT_TRUE(python.waitForFinished(120'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    ASSERT_LT(std::filesystem::file_size(archive), 8u << 20);

    const pid_t child = fork();
    if (child == 0) {
        // What the process holds now, and 256 MB more: far from the gigabyte of the text.
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        try {
            const FeedVehicles vehicles = readArchivedFeed(archive);
            _exit(vehicles.size() == 2 && vehicles.at("A").price == "1" ? 0 : 1);
        } catch (const std::bad_alloc&) {
            _exit(2);
        } catch (...) {
            _exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong vehicles, 2: out of memory, 3: an error";
}

// The previous feed comes from the history's archive, read through libzip in blocks.
TEST(FeedChanges, ReadsTheFeedInsideAnArchive) {
    test::TempDir dir;
    test::writeBytes(dir / "auto.xml", feedOf({{"A", "1", {"u"}, ""}}));
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    zip.start("zip", {"-q", "h.zip", "auto.xml"});
    ASSERT_TRUE(zip.waitForFinished());
    const FeedVehicles vehicles = readArchivedFeed(dir / "h.zip");
    ASSERT_EQ(vehicles.size(), 1u);
    EXPECT_EQ(vehicles.at("A").photoCount, 1u);
    EXPECT_EQ(readFeedFile(dir / "auto.xml").at("A").title, cp("Škoda Octavia"));
}
