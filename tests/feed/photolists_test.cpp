// The photo lists: the records refresh from Aktual.txt, and the choice between a photo
// address and an embedded photo, as one table run through the feed writer.

#include "base/textfile.h"
#include "feed/photolists.h"
#include "feedfixture.h"
#include "installation/directories.h"

#include <set>

using namespace kobrenta;
using namespace kobrenta::test;
namespace fs = std::filesystem;

namespace {

// One Aktual.txt record of 27 lines: the key on line 24, the photos on lines 18 to 23.
std::vector<std::string> stockRecord(const std::string& key, std::vector<std::string> photos) {
    // Index 24 gets "x" and indices 25 and 26 stay empty, so the record has its full 27 lines.
    std::vector<std::string> lines(27);
    for (std::size_t i = 0; i < 17; ++i) {
        lines[i] = "field " + std::to_string(i + 1);
    }
    // Short photo lists are padded with empty names and longer ones cut to six, filling indices 17
    // to 22.
    photos.resize(6);
    std::copy(photos.begin(), photos.end(), lines.begin() + 17);
    lines[23] = key;
    lines[24] = "x";
    return lines;
}

// Joins several line lists into one, in order.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(PhotoRecordEntries, RecordsTakenAndNamesCut) {
    // Slot 3 holds the only photo of the last record.
    std::vector<std::string> cutShort = stockRecord("LAST", {"", "", "c:\\x\\last.jpg"});
    // Cut right after the key line, so the file ends without the record's last three lines.
    cutShort.resize(24);
    const TextLines lines(concat({
        stockRecord("1234/07", {"C:\\Foto\\1234\\img_01.jpg", ""}),
        stockRecord("", {"no_key.jpg"}),
        stockRecord("NOPHOTO", {}),
        stockRecord("A\\12", {"", cp("d:žluť.jpg")}),
        stockRecord("lower", {"", "", "", "", "", "Obr/six.jpg"}),
        cutShort,
    }));
    // Each kept record gives seven entries, its key then six photo names; the record without a key
    // and the one without photos are left out, so 4 records give 28. Keys lose everything up to a
    // backslash ("A\\12" gives "12") and are upper-cased; names keep only what follows the last
    // backslash or colon, keep forward slashes, and are upper-cased.
    EXPECT_EQ(photoRecordEntries(lines), (std::vector<std::string>{"1234/07",
                                                                   "IMG_01.JPG",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "", //
                                                                   "12",
                                                                   "",
                                                                   cp("ŽLUŤ.JPG"),
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "", //
                                                                   "LOWER",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "",
                                                                   "OBR/SIX.JPG", //
                                                                   "LAST",
                                                                   "",
                                                                   "",
                                                                   "LAST.JPG",
                                                                   "",
                                                                   "",
                                                                   ""}));
}

TEST(PhotoRecordsRefresh, WritesRecordsOnlyWhenPhotosAreDownloaded) {
    TempDir dir;
    // Six directory fields built from the temporary root; the last two are empty.
    const Directories directories{dir.dir() + "PRG/",  dir.dir(), dir.dir() + "Nast/",
                                  dir.dir() + "Data/", "",        ""};
    // FTP_Host.ddd supplies the FTP host and the second line of Sys_Nast.txt the client name.
    dir.write("Nast/FTP_Host.ddd", "127.0.0.1:2121\r\n");
    dir.write("Nast/Sys_Nast.txt", "x\r\nAuto Praha\r\n");
    dir.write("Data/Aktual.txt", joinLines(stockRecord("K1", {"a.jpg"})));
    fs::create_directories(dir / "PRG");
    const fs::path records = dir / "PRG" / kPhotoRecordsFileName;

    // With download off the names are still read, but no records file is written.
    PhotoHostNames names = refreshPhotoRecords(directories, "builtin", "old", false);
    EXPECT_EQ(names.ftpHost, "127.0.0.1:2121");
    EXPECT_EQ(names.clientName, "Auto Praha");
    EXPECT_FALSE(fs::exists(records));

    refreshPhotoRecords(directories, "builtin", "old", true);
    // With download on, the record is written as its key and six names, each ended by CRLF: A.JPG
    // in slot 1, then five empty lines.
    EXPECT_EQ(readBytes(records), "K1\r\nA.JPG\r\n\r\n\r\n\r\n\r\n\r\n");

    // Without Aktual.txt (here or in the current directory) the records stay.
    fs::remove(dir / "Data/Aktual.txt");
    // Without FTP_Host.ddd the host falls back to the built-in host passed as the second argument.
    fs::remove(dir / "Nast/FTP_Host.ddd");
    names = refreshPhotoRecords(directories, "builtin", "old", true);
    EXPECT_EQ(names.ftpHost, "builtin");
    EXPECT_EQ(readBytes(records), "K1\r\nA.JPG\r\n\r\n\r\n\r\n\r\n\r\n");

    // Records that cannot be written end the refresh with the file error.
    dir.write("Data/Aktual.txt", joinLines(stockRecord("K2", {"b.jpg"})));
    fs::remove(records);
    // A directory now sits where the records file goes.
    fs::create_directory(records);
    // errorOf must report a failure, not the text it gives when the call succeeds.
    EXPECT_NE(errorOf([&] { refreshPhotoRecords(directories, "b", "c", true); }), "(no error)");
}

// A record name resolves first to its _MAX variant on the host, then to the same name in any case,
// else to an empty string.
TEST(ChooseHostFileName, LargeVariantThenNameThenNothing) {
    HostPhotoList list;
    for (const char* name : {"IMG0007_MAX.JPG", "ONLY.JPG", "both.jpg", "BOTH_MAX.JPG", "_MAX.JPG",
                             "\xc8"
                             "ERN\xdd.JPG"}) {
        // Names as the host list holds them, in mixed case and one with non-ASCII bytes.
        list.add(name);
    }
    // Where the host has the name only in another case, the record's own spelling is returned, as
    // "only.jpg" shows; non-ASCII bytes take part in that match, and an empty record name finds
    // nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"IMG0007.JPG", "IMG0007_MAX.JPG"},
        {"ONLY.JPG", "ONLY.JPG"},
        {"only.jpg", "only.jpg"},
        {"BOTH.JPG", "BOTH_MAX.JPG"},
        {"AB", "_MAX.JPG"},
        {"ABCD", "_MAX.JPG"},
        {"MISSING.JPG", ""},
        {"", ""},
        {"\xe8"
         "ern\xfd.jpg",
         "\xe8"
         "ern\xfd.jpg"},
    };
    for (const auto& [record, chosen] : cases) {
        EXPECT_EQ(chooseHostFileName(record, list), chosen) << record;
    }
}

// One vehicle with photo files in slots 1 to 6; the table says which slots are shown.
struct ChoiceCase {
    const char* name;
    bool downloadPhotos;
    bool firstPhotoOnly;
    std::string cj;
    // Slots whose ZOB_FOTO field is set to 1; the rest get 0.
    std::set<int> shown;
    // Lines of the photo records file, seven per record: key, then six names.
    std::vector<std::string> records;
    // Lines of the host photo list.
    std::vector<std::string> hostList;
    std::vector<std::string> photos; // "url NAME main" or "b64 main", in order
};

class PhotoChoiceTest : public FeedFixture {
protected:
    // Writes both list files, replaces the query's rows with one marked vehicle whose six slots
    // each point at a small file, runs the feed and returns its photo summary.
    std::vector<std::string> photos(const ChoiceCase& c) {
        input.settings.downloadPhotos = c.downloadPhotos;
        input.settings.firstPhotoOnly = c.firstPhotoOnly;
        writeTextFile(dir / kPhotoRecordsFileName, c.records);
        writeTextFile(dir / kHostPhotoListFileName, c.hostList);
        // Emptying the query first keeps vehicles from earlier cases out of this feed.
        query.first();
        while (!query.isEmpty()) {
            query.deleteRow();
        }
        Fields fields{{"CJ", c.cj}, {"OZNACENO", "1"}};
        for (int slot = 1; slot <= 6; ++slot) {
            const std::string n = std::to_string(slot);
            // Every slot has a real file starting with the JPEG signature bytes, so a slot missing
            // from the feed was left out by choice, not for want of a file.
            fields["FOTO" + n] = dir.write("photo" + n + ".jpg", "\xff\xd8\xff jpg").string();
            fields["ZOB_FOTO" + n] = c.shown.contains(slot) ? "1" : "0";
        }
        addCar(fields);
        return summary(feed());
    }

    static std::vector<std::string> summary(const std::string& feed) {
        std::vector<std::string> found;
        // Photo addresses start with this prefix, indented as the feed writes them.
        const std::string url = "          <url>http://127.0.0.1:8080/foto/auto praha/obr/";
        for (const std::string& line : splitLines(feed)) {
            if (line.starts_with(url)) {
                // The name is what follows the prefix, less the 6 characters of "</url>":
                // ".../obr/IMG1.JPG</url>" gives "url IMG1.JPG".
                found.push_back("url " + line.substr(url.size(), line.size() - url.size() - 6));
            } else if (line.starts_with("          <b64>")) {
                found.push_back("b64");
            } else if (line.starts_with("          <main>")) {
                // "          <main>" is 16 characters, so the one character after it, 0 or 1, is
                // appended to the photo just recorded.
                found.back() += " " + line.substr(16, 1);
            }
        }
        return found;
    }
};

// Key A1 with slot 3 empty and the other five named.
const std::vector<std::string> kRecordA1 = {"A1",       "IMG1.JPG", "IMG2.JPG", "",
                                            "IMG4.JPG", "IMG5.JPG", "IMG6.JPG"};
// Every name in kRecordA1 is on the host.
const std::vector<std::string> kHostAll = {"IMG1.JPG", "IMG2.JPG", "IMG4.JPG", "IMG5.JPG",
                                           "IMG6.JPG"};

TEST_F(PhotoChoiceTest, ReferenceOrEmbed) {
    // In this table a shown slot gets a URL only when downloads are on, its record has a non-empty
    // name and the host has it; otherwise it is embedded, and only slot 1 is ever main. Of two
    // records with the same key the last wins, keys match case-sensitively, and an empty CJ
    // matches nothing, not even an empty key.
    const std::vector<ChoiceCase> cases = {
        {"all referenced but the empty slot",
         true,
         false,
         "A1",
         {1, 2, 3, 4, 5, 6},
         kRecordA1,
         kHostAll,
         {"url IMG1.JPG 1", "url IMG2.JPG 0", "b64 0", "url IMG4.JPG 0", "url IMG5.JPG 0",
          "url IMG6.JPG 0"}},
        {"first photo only", true, true, "A1", {1, 2, 3}, kRecordA1, kHostAll, {"url IMG1.JPG 1"}},
        {"first photo only, slot 1 not shown", true, true, "A1", {2, 3}, kRecordA1, kHostAll, {}},
        {"slot 1 not shown: no main photo",
         true,
         false,
         "A1",
         {2, 5},
         kRecordA1,
         kHostAll,
         {"url IMG2.JPG 0", "url IMG5.JPG 0"}},
        {"photo download off", false, false, "A1", {1, 2}, kRecordA1, kHostAll, {"b64 1", "b64 0"}},
        {"large variant only",
         true,
         false,
         "A1",
         {1},
         kRecordA1,
         {"IMG1_MAX.JPG"},
         {"url IMG1_MAX.JPG 1"}},
        {"large variant and name",
         true,
         false,
         "A1",
         {1},
         kRecordA1,
         {"IMG1.JPG", "IMG1_MAX.JPG"},
         {"url IMG1_MAX.JPG 1"}},
        {"host name in other case",
         true,
         false,
         "A1",
         {1},
         kRecordA1,
         {"img1.jpg"},
         {"url IMG1.JPG 1"}},
        {"not on the host", true, false, "A1", {1}, kRecordA1, {"OTHER.JPG"}, {"b64 1"}},
        {"two records, the last wins",
         true,
         false,
         "A1",
         {1},
         concat({kRecordA1, {"A1", "NEW1.JPG", "", "", "", "", ""}}),
         {"IMG1.JPG", "NEW1.JPG"},
         {"url NEW1.JPG 1"}},
        {"empty CJ",
         true,
         false,
         "",
         {1},
         {"", "IMG1.JPG", "", "", "", "", ""},
         {"IMG1.JPG"},
         {"b64 1"}},
        {"key case counts", true, false, "a1", {1}, kRecordA1, kHostAll, {"b64 1"}},
        {"record cut short",
         true,
         false,
         "A1",
         {1, 2, 3},
         {"A1", "IMG1.JPG"},
         kHostAll,
         {"url IMG1.JPG 1", "b64 0", "b64 0"}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(photos(c), c.photos);
    }
}

TEST_F(PhotoChoiceTest, ClientNameLowerCasedAndAddressEscaped) {
    // The address must lower-case the client name, non-ASCII letters included, and escape & as
    // &amp;.
    input.clientName = cp("Auto & ČR");
    input.settings.downloadPhotos = true;
    writeTextFile(dir / kPhotoRecordsFileName, kRecordA1);
    writeTextFile(dir / kHostPhotoListFileName, kHostAll);
    // Only slot 1 gets fields here; the other slots are left unset.
    addCar({{"CJ", "A1"},
            {"OZNACENO", "1"},
            {"ZOB_FOTO1", "1"},
            {"FOTO1", dir.write("p.jpg", "x").string()}});
    EXPECT_NE(feed().find(cp("<url>http://127.0.0.1:8080/foto/auto &amp; čr/obr/IMG1.JPG</url>")),
              std::string::npos);
}

} // namespace
