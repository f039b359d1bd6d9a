// The feed writer on an export table in a temporary program directory. Whole feeds are
// compared byte for byte with the files in data/, written by hand from the layout rules;
// every feed written is checked against feed/feed.xsd with xmllint.

#include "base/cp1250.h"
#include "base/paths.h"
#include "base/textfile.h"
#include "feed/photoencoding.h"
#include "feed/photolists.h"
#include "feedfixture.h"

#include <QByteArray>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kobrenta;
using namespace kobrenta::test;
namespace fs = std::filesystem;

namespace {

// Reads a hand-written expected feed from the test data directory; the tests compare it with the
// written feed byte for byte, so any change in layout, indentation or line ends breaks them.
std::string expectedFeed(const char* name) {
    return readBytes(fs::path(KOBRENTA_FEED_TESTDATA) / name);
}

// The lines of a feed between the line `from` and the line `to`, both left out.
std::vector<std::string> linesBetween(const std::string& feed, const std::string& from,
                                      const std::string& to) {
    // A line is kept only once `from` has been seen, and the scan stops at the first `to` after
    // it. Example: lines a, F, x, y, T, z with from F and to T give x, y. If `from` never occurs,
    // the result is empty.
    const std::vector<std::string> all = splitLines(feed);
    std::vector<std::string> inside;
    bool in = false;
    for (const std::string& line : all) {
        // The stop check comes before the push, so `to` itself is left out; a `to` line before
        // `from` is ignored because `in` is still false.
        if (in && line == to) {
            break;
        }
        if (in) {
            inside.push_back(line);
        }
        in = in || line == from;
    }
    return inside;
}

using FeedWriterTest = FeedFixture;

// One row is cleared explicitly and the other never has OZNACENO set; both must be left out,
// leaving the 23 lines of the head alone.
TEST_F(FeedWriterTest, NoMarkedVehicleGivesTheHeadAlone) {
    addCar({{"CJ", "B7"}, {"OZNACENO", "0"}});
    addCar({{"CJ", "B8"}});
    const std::string feed = this->feed();
    EXPECT_EQ(feed, expectedFeed("empty_feed.ddd"));
    EXPECT_EQ(splitLines(feed).size(), 23u);
    EXPECT_EQ(written.counts.vehicles, 0u);
}

TEST_F(FeedWriterTest, MarkedVehiclesWithSellerEscapingAndPhotos) {
    input.settings = {cp("Dvořák & syn\x01"), "heslo", true, false};
    input.seller = {cp("Auto & Moto <Praha>"),
                    cp("Prodej ojetých vozů"),
                    cp("Dlouhá 12"),
                    "Praha 1",
                    "110 00",
                    "+420 222 333 444",
                    "",
                    "602 111 222",
                    "info@automoto.cz",
                    "www.automoto.cz",
                    cp("Již &amp; vždy 'levně'"),
                    cp("Po-Pá 8-17"),
                    cp("Sleva 5 % \"jen teď\""),
                    cp("Hlavní město Praha")};
    // Each vehicle takes seven lines in the photo records file, as in givePhotoRecords: its key,
    // then one line for each of six photo slots, where an empty line is a slot with no host photo.
    writeTextFile(dir / kPhotoRecordsFileName,
                  {"A123/07", "IMG0007.JPG", "", "", "", "IMG0009.JPG", ""});
    writeTextFile(dir / kHostPhotoListFileName, {"img0007_max.jpg", "IMG0009.JPG"});
    const auto photo = [&](const char* name, const char* bytes) {
        return dir.write(name, bytes).string();
    };
    // Of the five photo slots, FOTO3 names a missing file and FOTO4 is not shown. The counts below
    // expect two of these photos to be referenced and one to be embedded.
    addCar({{"CJ", "A123/07"},
            {"DRUH_VOZIDLA", "1"},
            {"ZNACKA", cp("Škoda")},
            {"MODEL", "Octavia"},
            {"TYP", "1.9 TDI Elegance"},
            {"BARVA_XML", "3"},
            {"STAT_XML", "CZ"},
            {"PALIVO_XML", "D"},
            {"OZNACENI_KM", "km"},
            {"NAJETO", "125000"},
            {"DATUM_VYROBY_XML", "2004-05"},
            {"VYKON", "77"},
            {"OBSAH", "1896"},
            {"REZERVA1", "3"},
            {"REZERVA2", "5"},
            {"REZERVA3", "5"},
            {"PRV_MAJITEL", "1"},
            {"SERVIS_KN", "1"},
            {"LPG", "0"},
            {"METALIZA", "1"},
            {"STK_DO_XML", "2008-06"},
            {"STAV_VOZIDLA_XML", "1"},
            {"CENA_VOZIDLA", "189000"},
            {"CENA_MENA", "CZK"},
            {"REZERVA4", "1"},
            {"VYBAVA_DO_POZNAMKY", cp("tažné zařízení")},
            {"POZNAMKA", cp("Vůz \"jako nový\", 1. majitel's\tservis\x07")},
            {"VYBAVA_XML", "12;40;;a&b;7"},
            {"OZNACENO", "1"},
            {"FOTO1", photo("p1.jpg", "x")},
            {"ZOB_FOTO1", "1"},
            {"FOTO2", photo("p2.jpg", "\xff\xd8\xff")},
            {"ZOB_FOTO2", "1"},
            {"FOTO3", (dir / "missing.jpg").string()},
            {"ZOB_FOTO3", "1"},
            {"FOTO4", photo("p4.jpg", "not shown")},
            {"ZOB_FOTO4", "0"},
            {"FOTO5", photo("p5.jpg", "y")},
            {"ZOB_FOTO5", "1"}});
    addCar({{"CJ", "B7"}, {"ZNACKA", "Tatra"}});
    // A marked row with no key and no other fields still counts as the second vehicle.
    addCar({{"OZNACENO", "1"}});
    // The current row is moved before writing so the check below can show that the writer leaves
    // it there.
    query.moveTo(1);
    EXPECT_EQ(feed(), expectedFeed("two_cars.ddd"));
    EXPECT_EQ(written.counts.vehicles, 2u);
    EXPECT_EQ(written.counts.photosReferenced, 2u);
    EXPECT_EQ(written.counts.photosEmbedded, 1u);
    // "/9j/" is the Base64 of the three bytes FF D8 FF, which is the whole of p2.jpg, so only that
    // photo went into the working file.
    EXPECT_EQ(readBytes(dir / kEmbeddedPhotoFileName), "/9j/");
    // The rows are read where they lie: the query's current row, the grid's, stays.
    EXPECT_EQ(query.position(), 1u);
    EXPECT_FALSE(query.eof());
}

TEST_F(FeedWriterTest, OnlyRowsTheFilterShowsAreWritten) {
    addCar({{"CJ", "SHOWN"}, {"OZNACENO", "1"}});
    addCar({{"CJ", "HIDDEN"}, {"OZNACENO", "1"}});
    addCar({{"CJ", "NOT MARKED"}});
    // NOT MARKED passes the filter but is left out because it is unmarked, and HIDDEN is marked
    // but filtered out, so exactly one vehicle remains.
    query.setFilter([](const ExportRecord& row) { return row.text("CJ") != "HIDDEN"; });
    const std::string feed = this->feed();
    EXPECT_EQ(written.counts.vehicles, 1u);
    EXPECT_NE(feed.find("      <id>SHOWN</id>\r\n"), std::string::npos);
    EXPECT_EQ(feed.find("HIDDEN"), std::string::npos);
}

// A query that is not open gives no rows to write: an error, never an empty feed, which would
// take every vehicle off the ad server.
TEST_F(FeedWriterTest, AClosedQueryIsAnErrorNotAnEmptyFeed) {
    addCar({{"CJ", "A1"}, {"OZNACENO", "1"}});
    query.close();
    EXPECT_EQ(errorOf([&] { writeFeed(markedRows(query), input); }),
              cp("Seznam vozidel (exportní tabulka) není otevřený."));
    // No feed file may appear at all, not even an empty one.
    EXPECT_FALSE(fs::exists(dir / kFeedFileName));
}

TEST_F(FeedWriterTest, EquipmentItemsEndAtSemicolons) {
    // Text after the last semicolon is dropped, as "12;40" gives only "12" and a memo with no
    // semicolon gives no items. Items are escaped, so "&amp;" becomes "&amp;amp", and empty items
    // between semicolons still get an element.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"12;40;7;", {"12", "40", "7"}},
        {"12;40", {"12"}},
        {";;", {"", ""}},
        {"", {}},
        {"no semicolon", {}},
        {" 5 ;\r\n6;", {" 5 ", "\r\n6"}},
        {"<1>;&amp;;", {"&lt;1&gt;", "&amp;amp", ""}},
    };
    for (const auto& [memo, items] : cases) {
        SCOPED_TRACE(memo);
        // Every row is deleted before each case, so E1 is the only vehicle and the feed holds one
        // equipment block.
        query.first();
        while (!query.isEmpty()) {
            query.deleteRow();
        }
        addCar({{"CJ", "E1"}, {"OZNACENO", "1"}, {"VYBAVA_XML", memo}});
        std::vector<std::string> expected;
        for (const std::string& item : items) {
            expected.push_back("      <equipment_id>" + item + "</equipment_id>");
        }
        const std::string text = feed();
        // A line break inside an item splits it into two lines of the file.
        EXPECT_EQ(joinLines(linesBetween(text, "      <equipment>", "      </equipment>")),
                  joinLines(expected));
    }
}

// What a Base64 text of `bytes` looks like in the feed and in Obr.b64, from Qt's encoder.
struct Embedded {
    std::vector<std::string> lines;
    std::string workingFile;
};

// Lines of 76 Base64 characters carry 57 bytes each. 2736 bytes are 48 such lines, and the last
// two characters of the joined text are cut off unless the byte count is a multiple of 2736.
// Example: 3 bytes give one line of four characters.
Embedded qtBase64(const std::string& bytes) {
    const std::string text = QByteArray::fromStdString(bytes).toBase64().toStdString();
    Embedded embedded;
    for (std::size_t i = 0; i < text.size(); i += 76) {
        embedded.lines.push_back(text.substr(i, 76));
    }
    embedded.workingFile = joinLines(embedded.lines);
    if (bytes.size() % 2736 != 0) {
        embedded.workingFile.resize(embedded.workingFile.size() - 2);
    }
    return embedded;
}

TEST_F(FeedWriterTest, EmbeddedPhotoLinesAndWorkingFile) {
    // The sizes sit on each side of the boundaries: 57 bytes fill one line, 2736 bytes fill 48
    // lines, and 65664 is 24 times 2736.
    for (const std::size_t size : {3, 57, 58, 59, 2735, 2736, 2737, 65664, 65665, 300'000}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The bytes vary with position and size, so no two cases encode alike. Their first
            // three are then made the JPEG start so the photo is embedded rather than skipped.
            bytes[i] = static_cast<char>((i * 7919 + size) % 251);
        }
        bytes.replace(0, 3, "\xff\xd8\xff");
        query.first();
        while (!query.isEmpty()) {
            query.deleteRow();
        }
        addCar({{"CJ", "P1"},
                {"OZNACENO", "1"},
                {"ZOB_FOTO1", "1"},
                {"FOTO1", dir.write("photo.jpg", bytes).string()}});
        const Embedded expected = qtBase64(bytes);
        // The first Base64 line shares its line with the opening tag, the following lines start at
        // column zero, and the closing tag stands on a line of its own.
        std::vector<std::string> photo = {"        <photo>"};
        photo.push_back("          <b64>" + expected.lines.front());
        photo.insert(photo.end(), expected.lines.begin() + 1, expected.lines.end());
        photo.push_back("</b64>");
        photo.push_back("          <main>1</main>");
        photo.push_back("        </photo>");
        EXPECT_EQ(joinLines(linesBetween(feed(), "      <photos>", "      </photos>")),
                  joinLines(photo));
        EXPECT_EQ(readBytes(dir / kEmbeddedPhotoFileName), expected.workingFile);
    }
}

TEST_F(FeedWriterTest, FeedThatCannotBeWrittenIsAnErrorAndTheOldOneStays) {
    addCar({{"CJ", "A1"}, {"OZNACENO", "1"}});
    const fs::path target = dir / kFeedFileName;
    // The error messages name the target in the form fromFsPath gives.
    const std::string shown = fromFsPath(target);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"read-only file",
         [&] {
             writeBytes(target, "old feed");
             // Removing the owner's write permission makes the replacement fail. The old content
             // "old feed" must still be there afterwards.
             fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
         },
         cp("Nelze zapsat soubor ") + shown + cp(": přístup odepřen.")},
        {"directory", [&] { fs::create_directory(target); },
         cp("Nelze zapsat soubor ") + shown + cp(": je to adresář.")},
        {"working file of an embedded photo",
         [&] {
             writeBytes(target, "old feed");
             query.first();
             query.edit();
             // The row's first photo is changed to a shown JPEG, so the writer has to create the
             // working file for embedded photos.
             query.setText("FOTO1", dir.write("photo.jpg", "\xff\xd8\xff abc").string());
             query.setYes("ZOB_FOTO1", true);
             query.post();
             // A directory in the working file's place makes creating it fail before the feed
             // replaces the old one.
             fs::create_directory(dir / kEmbeddedPhotoFileName);
         },
         cp("Nelze vytvořit soubor ") + fromFsPath(dir / kEmbeddedPhotoFileName) +
             cp(": je to adresář.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const std::string error = errorOf([&] { writeFeed(markedRows(query), input); });
        EXPECT_EQ(error, c.error);
        // In the directory case the target is not a regular file, so there is no old content to
        // compare.
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(readBytes(target), "old feed");
        }
        // No temporary file is left beside the target.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            // Temporary files beside the target would start with the feed's name and a dot.
            EXPECT_EQ(entry.path().filename().string().find("prg.ddd."), std::string::npos);
        }
        // Write permission is restored first so the removal also works after the read-only case;
        // each case then starts with no target.
        fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(target);
    }
}

} // namespace

namespace {

// A disk that fills up while the feed is written: the file size limit makes a write fail
// half-way (EFBIG), in a child process of its own. The error, which names the full disk and
// the file, ends the writer; the older prg.ddd stays whole and no temporary file is left.
TEST_F(FeedWriterTest, DiskFullHalfWayKeepsTheOldFeed) {
    writeBytes(dir / kFeedFileName, "old feed");
    addCar({{"CJ", "BIG"},
            {"OZNACENO", "1"},
            {"ZOB_FOTO1", "1"},
            {"FOTO1", dir.write("big.jpg", "\xff\xd8\xff" + std::string(400'000, 'x')).string()}});
    const auto fullDisk = [&] {
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 200,000-byte limit lets the eight bytes of the old feed stand. The Base64 of the
        // 400,003-byte photo alone goes past it, so the new feed fails part-way through.
        const rlimit limit{200'000, 200'000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error = errorOf([&] { writeFeed(markedRows(query), input); });
        bool clean = readBytes(dir / kFeedFileName) == "old feed";
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            clean = clean && !entry.path().filename().string().starts_with("prg.ddd.");
        }
        return clean && error == cp("Na disku není dost místa: ") + (dir / kFeedFileName).string();
    };
    // EXPECT_EXIT runs the lambda in a child process, so the file size limit never reaches the
    // other tests; exit code 0 means every check held.
    EXPECT_EXIT(std::exit(fullDisk() ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace

// Texts with the bytes windows-1250 leaves unassigned, from the stock (through the store) and
// from the settings files alike: the feed carries "?" in their place and stays a valid
// windows-1250 document (xmllint converts it; before, it failed with "input conversion
// failed"), and the vehicles that held them are counted.
TEST_F(FeedWriterTest, BytesWindows1250LeavesUnassignedBecomeQuestionMarks) {
    // Both the seller's firm and the user name carry unassigned bytes, so the settings texts are
    // tested as well as the stock.
    input.seller.firma = cp("Autobazar ") + "\x98" + cp("Novák");
    input.settings.userName = "prodejce\x90";
    addCar({{"CJ", "A1"}, {"OZNACENO", "1"}, {"POZNAMKA", "Pozn\x81mka a \x83"}});
    addCar({{"CJ", "A2"}, {"OZNACENO", "1"}, {"ZNACKA", "Tatra\x88"}});
    addCar({{"CJ", "A3"}, {"OZNACENO", "1"}, {"ZNACKA", cp("Škoda")}});
    // A4 is unmarked, so its unassigned byte appears nowhere and is not counted.
    addCar({{"CJ", "A4\x81"}, {"OZNACENO", "0"}});

    const std::string feed = this->feed();

    for (const char unassigned : {'\x81', '\x83', '\x88', '\x90', '\x98'}) {
        EXPECT_EQ(feed.find(unassigned), std::string::npos) << int(unassigned);
    }
    EXPECT_NE(feed.find("<note>Pozn?mka a ?</note>"), std::string::npos);
    EXPECT_NE(feed.find("<manufacturer>Tatra?</manufacturer>"), std::string::npos);
    EXPECT_NE(feed.find(cp("<Firma>Autobazar ?Novák</Firma>")), std::string::npos);
    EXPECT_NE(feed.find("<client>prodejce?</client>"), std::string::npos);
    // Only A1 and A2 count. A3 has valid Czech letters only, and the settings texts do not add to
    // the vehicle count.
    EXPECT_EQ(written.vehiclesWithUnassignedBytes, 2u) << "marked vehicles only";
    const QString file = QString::fromStdString((dir / kFeedFileName).string());
    // The second run also transcodes the feed to UTF-8, which fails if a byte with no windows-1250
    // meaning is left.
    for (const QStringList& args :
         {QStringList{"--noout", file}, QStringList{"--noout", "--encode", "UTF-8", file}}) {
        QProcess xmllint;
        xmllint.setProcessChannelMode(QProcess::MergedChannels);
        xmllint.start("xmllint", args);
        ASSERT_TRUE(xmllint.waitForFinished(60'000));
        EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAll().toStdString();
    }
}

// A shown photo that would be embedded but cannot be read is left out as a missing one is;
// the feed goes on with the vehicle's other photos, and the vehicle is named once however
// many of its photos failed. A photo referenced on the photo host is not read at all.
TEST_F(FeedWriterTest, PhotosThatCannotBeEmbeddedAreLeftOutAndTheirVehiclesNamed) {
    const std::string jpeg = "\xff\xd8\xff\xe0 photo";
    const auto photo = [&](const char* name, const std::string& bytes) {
        return dir.write(name, bytes).string();
    };
    input.settings.downloadPhotos = true;
    // C3's second slot names HOST.JPG, which is on the host list, so FOTO2 is referenced and its
    // non-JPEG bytes are never read.
    writeTextFile(dir / kPhotoRecordsFileName, {"C3", "", "HOST.JPG", "", "", "", ""});
    writeTextFile(dir / kHostPhotoListFileName, {"HOST.JPG"});
    struct Car {
        Fields fields;
        std::size_t photos; // photo elements written
    };
    // The expected photo counts are: C1 gives 1 because the empty and bitmap files fail, C2 gives
    // 0 because "JFIF" lacks the FF D8 FF start, C3 gives 2 with one embedded and one referenced,
    // and C4 gives 0 because two bytes are too short.
    const std::vector<Car> cars = {
        {{{"CJ", "C1"},
          {"ZNACKA_TYP", cp("Škoda Fabia")},
          {"FOTO1", photo("empty.jpg", "")},
          {"FOTO2", photo("bitmap.jpg", "BM bitmap")},
          {"FOTO3", photo("good.jpg", jpeg)}},
         1},
        {{{"CJ", "C2"}, {"FOTO1", photo("text.jpg", "JFIF")}}, 0},
        {{{"CJ", "C3"}, {"FOTO1", photo("c3.jpg", jpeg)}, {"FOTO2", photo("host.jpg", "no JPEG")}},
         2},
        {{{"CJ", "C4"}, {"FOTO1", photo("short.jpg", "\xff\xd8")}}, 0},
    };
    for (const Car& car : cars) {
        Fields fields = car.fields;
        fields["OZNACENO"] = "1";
        // All six slots are marked shown, so slots without a FOTO field must produce nothing.
        for (int slot = 1; slot <= 6; ++slot) {
            fields["ZOB_FOTO" + std::to_string(slot)] = "1";
        }
        addCar(fields);
    }
    const std::string feed = this->feed();
    std::size_t photoElements = 0;
    for (const Car& car : cars) {
        photoElements += car.photos;
    }
    const std::vector<std::string> lines = splitLines(feed);
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "        <photo>")),
              photoElements);
    EXPECT_EQ(written.counts.photosEmbedded + written.counts.photosReferenced, photoElements);
    EXPECT_EQ(written.counts.photosReferenced, 1u);
    // A vehicle is named by its key followed by ZNACKA_TYP when that field is set. C3 is not named
    // because both of its photos were written.
    EXPECT_EQ(written.vehiclesWithUnreadablePhotos,
              (std::vector<std::string>{cp("C1 Škoda Fabia"), "C2", "C4"}));
}

TEST(EmbeddablePhoto, AReadableJpegOfOneByteTo20MegabytesAlone) {
    TempDir dir;
    const std::string jpeg = "\xff\xd8\xff\xe0";
    // resize_file pads the JPEG start with zero bytes up to the size, so only the size decides
    // these cases.
    const auto sized = [&](const char* name, std::int64_t size) {
        const fs::path file = dir.write(name, jpeg);
        fs::resize_file(file, static_cast<std::uintmax_t>(size));
        return file;
    };
    const fs::path fifo = dir / "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.jpg");
    // The size limit is inclusive: exactly kLargestEmbeddedPhoto passes and one byte more fails. A
    // missing path, a directory and a FIFO are all refused even though they end in ".jpg".
    const std::vector<std::pair<fs::path, bool>> cases = {
        {dir.write("good.jpg", jpeg + "rest"), true},
        {sized("limit.jpg", kLargestEmbeddedPhoto), true},
        {sized("large.jpg", kLargestEmbeddedPhoto + 1), false},
        {dir.write("empty.jpg", ""), false},
        {dir.write("cut.jpg", "\xff\xd8"), false},
        {dir.write("bitmap.jpg", "BM\x36\x00"), false},
        {dir / "missing.jpg", false},
        {dir / "folder.jpg", false},
        {fifo, false},
    };
    for (const auto& [file, embeddable] : cases) {
        EXPECT_EQ(isEmbeddablePhoto(file), embeddable) << file.filename();
    }
}
