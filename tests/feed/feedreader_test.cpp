// The feed reader on what the feed writer writes (the round trip: what the comparison of a
// send relies on), and on damaged and hostile feeds, which are written by hand.

#include "base/textfile.h"
#include "feed/feedreader.h"
#include "feed/feedrecord.h"
#include "feed/photolists.h"
#include "feedfixture.h"

#include <QProcess>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kobrenta;
using namespace kobrenta::test;
namespace fs = std::filesystem;

namespace {

FeedVehicles readInPieces(const std::string& feed, std::size_t piece) {
    FeedReader reader;
    for (std::size_t at = 0; at < feed.size(); at += piece) {
        reader.add(std::string_view(feed).substr(at, piece));
    }
    return reader.finish();
}

// Cars with a photo on the photo host, an embedded one, one that is not shown, texts to
// escape and Czech letters; one car is not marked.
class FeedReaderTest : public FeedFixture {
protected:
    FeedReaderTest() {
        input.settings = {"prodejce", "heslo", true, false};
        writeTextFile(dir / kHostPhotoListFileName, {"IMG0007.JPG"});
        addCar(carWithPhotos("A1"));
        addCar({{"CJ", "NOT MARKED"}, {"ZNACKA", "Tatra"}});
        addCar({{"CJ", cp("B 2/07 Č")}, {"ZNACKA", "Tatra"}, {"OZNACENO", "1"}});
        givePhotoRecords({"A1"});
    }

    // The first photo on the photo host, the second embedded, the third not shown.
    Fields carWithPhotos(const std::string& key) {
        return {{"CJ", key},
                {"ZNACKA", cp("Škoda")},
                {"MODEL", "Octavia & Combi"},
                {"CENA_VOZIDLA", "189000"},
                {"POZNAMKA", cp("Vůz <jako nový>")},
                {"VYBAVA_XML", "12;40;"},
                {"OZNACENO", "1"},
                {"FOTO1", photo("p1.jpg", "x")},
                {"ZOB_FOTO1", "1"},
                {"FOTO2", photo("p2.jpg", "\xff\xd8\xff one")},
                {"ZOB_FOTO2", "1"},
                {"FOTO3", photo("p3.jpg", "\xff\xd8\xff hidden")},
                {"ZOB_FOTO3", "0"}};
    }

    // The first photo of each of these vehicles is found on the photo host.
    void givePhotoRecords(const std::vector<std::string>& keys) {
        std::vector<std::string> lines;
        for (const std::string& key : keys) {
            lines.insert(lines.end(), {key, "IMG0007.JPG", "", "", "", "", ""});
        }
        writeTextFile(dir / kPhotoRecordsFileName, lines);
    }

    std::string photo(const char* name, const std::string& bytes) {
        return dir.write(name, bytes).string();
    }

    // Every feed written here is read back, and its record checked against the reading.
    FeedVehicles writtenAndRead() {
        feed();
        const FeedVehicles vehicles = readFeedFile(dir / kFeedFileName);
        const std::optional<FeedRecord> record = recordOfFeed(dir / kFeedFileName);
        EXPECT_TRUE(record && record->vehicles == vehicles) << "the record gives what is read";
        return vehicles;
    }
};

// What the writer writes, the reader gives back: each vehicle's key, title, price and
// photos, the same whether the feed comes whole, in small blocks or from an archive, and the
// counts the writer gave.
TEST_F(FeedReaderTest, ReadsBackWhatTheWriterWrote) {
    const std::string bytes = feed();
    const FeedVehicles vehicles = readInPieces(bytes, bytes.size());
    ASSERT_EQ(vehicles.size(), 2u);
    const FeedVehicle& a = vehicles.at("A1");
    EXPECT_EQ(a.title, cp("Škoda Octavia & Combi"));
    EXPECT_EQ(a.price, "189000");
    EXPECT_EQ(a.photoCount, 2u);
    EXPECT_EQ(a.embeddedPhotos, 1u);
    const FeedVehicle& b = vehicles.at(cp("B 2/07 Č"));
    EXPECT_EQ(b.title, "Tatra") << "a blank model adds no blank";
    EXPECT_EQ(b.price, "");
    EXPECT_EQ(b.photoCount, 0u);
    EXPECT_EQ(countsOf(vehicles), written.counts);

    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(readInPieces(bytes, piece), vehicles);
    }
    EXPECT_EQ(readFeedFile(dir / kFeedFileName), vehicles);
    // An archive of the history holds the feed as its one ".xml" entry.
    fs::copy_file(dir / kFeedFileName, dir / "auto.xml");
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    zip.start("zip", {"-q", "h.zip", kFeedFileName, "auto.xml"});
    ASSERT_TRUE(zip.waitForFinished());
    EXPECT_EQ(readArchivedFeed(dir / "h.zip"), vehicles);
}

// The digests of a vehicle change with what they stand for, and with nothing else: the
// comparison of a send tells a new price, other photos and other details apart by them.
TEST_F(FeedReaderTest, DigestsFollowWhatChanged) {
    struct Case {
        const char* name;
        Fields change;
        bool price, photos, rest;
    };
    const std::string otherPhoto = photo("p2b.jpg", "\xff\xd8\xff two");
    const std::vector<Case> cases = {
        {"nothing", {}, false, false, false},
        {"the price", {{"CENA_VOZIDLA", "179000"}}, true, false, false},
        {"the note", {{"POZNAMKA", cp("Vůz jako nový")}}, false, false, true},
        {"the equipment", {{"VYBAVA_XML", "12;41;"}}, false, false, true},
        {"the model", {{"MODEL", "Superb"}}, false, false, true},
        {"an embedded photo's bytes", {{"FOTO2", otherPhoto}}, false, true, false},
        {"a photo no longer shown", {{"ZOB_FOTO2", "0"}}, false, true, false},
        {"a photo shown again", {{"ZOB_FOTO3", "1"}}, false, true, false},
    };
    // Each case changes a vehicle of its own; the feeds before and after are compared.
    std::vector<std::string> keys = {"A1"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        keys.push_back("K" + std::to_string(i));
        addCar(carWithPhotos(keys.back()));
    }
    givePhotoRecords(keys);
    const FeedVehicles before = writtenAndRead();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        changeCar(query.recordCount() - cases.size() + i, cases[i].change);
    }
    const FeedVehicles after = writtenAndRead();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const FeedVehicle& old = before.at(keys[i + 1]);
        const FeedVehicle& now = after.at(keys[i + 1]);
        EXPECT_EQ(now.price != old.price, cases[i].price);
        EXPECT_EQ(now.photos != old.photos, cases[i].photos);
        EXPECT_EQ(now.rest != old.rest, cases[i].rest);
    }
}

// The record the writer keeps of a feed gives what the reader reads from it, to the last
// digest, whatever the texts hold: line ends the parser turns into LF, characters XML does not
// allow, bytes windows-1250 leaves unassigned, keys with tabs, empty and filled equipment,
// and Base64 of one line and of many.
TEST_F(FeedReaderTest, TheRecordGivesWhatTheReaderReads) {
    std::string photoBytes(2737, '\0');
    for (std::size_t i = 0; i < photoBytes.size(); ++i) {
        photoBytes[i] = static_cast<char>(i * 7919 % 251);
    }
    photoBytes.replace(0, 3, "\xff\xd8\xff");
    addCar({{"CJ", "T1"},
            {"OZNACENO", "1"},
            {"ZNACKA", cp("Škoda")},
            {"MODEL", "a\r\nb\rc\x01d\r"},
            {"CENA_VOZIDLA", "1 000 & <5>"},
            {"POZNAMKA", "x\x81\r\n\x02\ny"},
            {"VYBAVA_XML", ""}});
    addCar({{"CJ", "T2\tx\\y"},
            {"OZNACENO", "1"},
            {"VYBAVA_XML", ";\r\n;&amp;;"},
            {"FOTO1", photo("long.jpg", photoBytes)},
            {"ZOB_FOTO1", "1"},
            {"FOTO2", photo("short.jpg", "\xff\xd8\xff")},
            {"ZOB_FOTO2", "1"}});
    const FeedVehicles vehicles = writtenAndRead();
    ASSERT_EQ(vehicles.size(), 4u);
    EXPECT_EQ(vehicles.at("T2\tx\\y").embeddedPhotos, 2u);
    EXPECT_NE(vehicles.at("T1").title.find("a\nb\nc"), std::string::npos);

    // A record stands for its feed alone: the same bytes written anew are another file.
    const fs::path file = dir / kFeedFileName;
    const std::string bytes = readBytes(file);
    fs::remove(file);
    writeBytes(file, bytes);
    EXPECT_EQ(recordOfFeed(file), std::nullopt);
    EXPECT_EQ(readFeedFile(file), vehicles);
}

// A vehicle's photo digest is its own: a vehicle without photos before it in the feed, or
// gone from it, changes nothing.
TEST_F(FeedReaderTest, APhotoDigestDoesNotDependOnTheVehicleBefore) {
    addCar({{"CJ", "C"},
            {"OZNACENO", "1"},
            {"FOTO1", photo("c.jpg", "\xff\xd8\xff c")},
            {"ZOB_FOTO1", "1"}});
    const FeedVehicles before = writtenAndRead();
    changeCar(2, {{"OZNACENO", "0"}}); // B 2/07 Č, without photos, just before C
    const FeedVehicles after = writtenAndRead();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at("C"), before.at("C"));
}

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n";

// A feed that cannot be read is an Error with the parser's reason in a Czech sentence;
// libxml2 itself prints nothing on standard error.
TEST(FeedReader, BrokenFeedsAreErrorsAndNothingReachesStandardError) {
    std::string many = "<cars><cars>";
    for (int i = 0; i <= 50'000; ++i) {
        many += "<car><id>" + std::to_string(i) + "</id></car>";
    }
    const std::string declared(kDeclaration);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"unclosed element", "<cars><cars><car></cars>"},
        {"cut short", declared + "<cars><cars>\r\n<car><id>A</i"},
        {"a byte windows-1250 leaves undefined",
         declared + "<cars><cars><car><note>bad \x81 byte</note></car></cars></cars>"},
        {"an undeclared entity", "<cars><cars><car><note>&nic;</note></car></cars></cars>"},
        {"a comment of 11 MB", "<cars><!--" + std::string(11'000'000, '-') + "x--></cars>"},
        {"more vehicles than any dealer offers", many + "</cars></cars>"},
    };
    for (const auto& [name, feed] : cases) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        const std::string error = errorOf([&] { readInPieces(feed, 64 * 1024); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(error.starts_with(cp("Soubor inzerce nelze přečíst (řádek "))) << error;
        EXPECT_EQ(error.find(cp("(řádek 0)")), std::string::npos) << error;
    }
}

// An archive whose feed inflates to a text element of a gigabyte is read with its memory
// bounded: a child process whose address space could not hold the text reads it.
TEST(FeedReader, AGigabyteTextElementIsReadInBoundedMemory) {
    TempDir dir;
    const fs::path archive = dir / "huge.zip";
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
    ASSERT_LT(fs::file_size(archive), 8u << 20);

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

} // namespace
