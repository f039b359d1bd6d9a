// The reader on tables written with pxlib, an implementation of the file format independent
// of the reader: every field type with values and blanks, Czech text, memos in the record
// and in the .MB, tables that span many blocks, code pages, companion files and the cursor.

#include "base/error.h"
#include "paradox_fixtures.h"
#include "stock/paradox/table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kobrenta;
using namespace kobrenta::test;
using paradox::Table;
namespace px = kobrenta::pxwrite;
namespace fs = std::filesystem;

namespace {

// One field of each type the writer knows, with the number after a type passed to the writer as
// the field's width. The Counter column gets the explicit values 1 to 4 in the records below.
const std::vector<px::Field> kEveryType = {
    {"Alpha", px::Type::Alpha, 40}, {"Number", px::Type::Number},
    {"Money", px::Type::Money},     {"Short", px::Type::Short},
    {"Long", px::Type::Long},       {"Counter", px::Type::AutoIncrement},
    {"Logical", px::Type::Logical}, {"Date", px::Type::Date},
    {"Time", px::Type::Time},       {"Stamp", px::Type::Timestamp},
    {"Memo", px::Type::Memo, 20},
};

// Reads the current record by field index, so the texts come out in declaration order.
std::vector<std::string> textsOf(const Table& table) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < table.fields().size(); ++i)
        texts.push_back(table.text(i));
    return texts;
}

} // namespace

TEST(ParadoxWrittenTables, EveryTypeReadsInItsTextFormAndBlanksReadEmpty) {
    TempDir dir;
    const std::string longMemo(9000, 'x'); // a run of blocks of its own in the .MB
    // mediumMemo shares a block of the .MB with other small values; "short" stays in the record.
    const std::string mediumMemo = cp("Řádek 1\r\nŘádek 2 s háčky a čárkami: ěščřžýáíé");
    // The first two rows reach the edges formatDate allows, 01.01.0001 and 31.12.9999, plus a leap
    // day. The third row blanks everything but the counter and a memo short enough for the record,
    // and the fourth blanks the memo too.
    const std::vector<px::Record> records = {
        {cp("Škoda Fabia, modrá metalíza"), 12345.5, 100000.0, -5, 2000000000, 1, true,
         px::Date{2004, 3, 15}, px::Time{13, 5, 9}, px::Timestamp{{2000, 2, 29}, {23, 59, 58}},
         mediumMemo},
        {cp("Žádná"), -0.25, 0.1, 32767, -2000000000, 2, false, px::Date{1, 1, 1},
         px::Time{0, 0, 0}, px::Timestamp{{9999, 12, 31}, {0, 0, 1}}, longMemo},
        {px::Blank{}, px::Blank{}, px::Blank{}, px::Blank{}, px::Blank{}, 3, px::Blank{},
         px::Blank{}, px::Blank{}, px::Blank{}, std::string("short")},
        {px::Blank{}, px::Blank{}, px::Blank{}, px::Blank{}, px::Blank{}, 4, px::Blank{},
         px::Blank{}, px::Blank{}, px::Blank{}, px::Blank{}},
    };
    px::writeTable(dir / "Every.DB", kEveryType, records);

    // A newly opened table is already on its first record, so no first() call is needed before
    // reading.
    Table table(dir / "Every.DB");
    ASSERT_EQ(table.recordCount(), 4u);
    // Number and Money fields print in formatNumber's form, so 100000.0 reads as "100000". Logical
    // fields read "True" or "False", and blanks read as empty text.
    EXPECT_EQ(textsOf(table),
              (std::vector<std::string>{cp("Škoda Fabia, modrá metalíza"), "12345.5", "100000",
                                        "-5", "2000000000", "1", "True", "15.03.2004", "13:05:09",
                                        "29.02.2000 23:59:58", mediumMemo}));
    table.next();
    EXPECT_EQ(textsOf(table), (std::vector<std::string>{
                                  cp("Žádná"), "-0.25", "0.1", "32767", "-2000000000", "2", "False",
                                  "01.01.0001", "00:00:00", "31.12.9999 00:00:01", longMemo}));
    table.next();
    EXPECT_EQ(textsOf(table),
              (std::vector<std::string>{"", "", "", "", "", "3", "", "", "", "", "short"}));
    table.next();
    EXPECT_EQ(textsOf(table),
              (std::vector<std::string>{"", "", "", "", "", "4", "", "", "", "", ""}));
}

// 3000 records take many data blocks, so the loop checks that block order is followed from first
// to last.
TEST(ParadoxWrittenTables, ManyBlocksReadInOrderAndLocateFindsTheFirstMatch) {
    TempDir dir;
    const int count = 3000;
    writeVehicles(dir / "Prijeti.DB", count);
    Table table(dir / "Prijeti.DB");
    ASSERT_EQ(table.recordCount(), std::uint32_t(count));
    int seen = 0;
    for (table.first(); !table.atEnd(); table.next(), ++seen)
        ASSERT_EQ(table.text("CIS_ZAK"), std::to_string(1000 + seen));
    EXPECT_EQ(seen, count);
    // After the loop stops at the end, text still gives the last record. Field names match
    // regardless of letter case.
    EXPECT_EQ(table.text("cis_zak"), std::to_string(1000 + count - 1)); // the last stays

    // The order 2999, 0, 1234 shows that locate finds rows behind the cursor as well as ahead of
    // it, and moves the cursor to the row it finds.
    for (const int i : {2999, 0, 1234}) {
        ASSERT_TRUE(table.locate("CIS_ZAK", std::to_string(1000 + i)));
        EXPECT_EQ(table.text("Prodej_Cena"), std::to_string(100000 + i));
        EXPECT_EQ(table.text("Fotky"),
                  "Foto\\" + std::to_string(i) + "_1.jpg\r\nFoto\\" + std::to_string(i) + "_2.jpg");
    }
    // Matching compares the whole text form, so a trailing space finds nothing. A failed search
    // leaves the cursor on the row of i = 1234.
    EXPECT_FALSE(table.locate("CIS_ZAK", "1234 ")); // exact text only
    EXPECT_EQ(table.text("CIS_ZAK"), "2234");       // the cursor did not move
    // Logical and Date fields are matched by their text forms, and the first matching row wins:
    // both searches land on 1001.
    ASSERT_TRUE(table.locate("METALIZA", "False"));
    EXPECT_EQ(table.text("CIS_ZAK"), "1001");
    ASSERT_TRUE(table.locate("PROVOZ_OD", "02.03.2004"));
    EXPECT_EQ(table.text("CIS_ZAK"), "1001");
}

TEST(ParadoxWrittenTables, TextsAreConvertedFromTheDeclaredOrTheGivenCodePage) {
    TempDir dir;
    const std::vector<px::Field> fields = {{"Text", px::Type::Alpha, 20}};
    const std::string czech = cp("Žluťoučký kůň");
    // The same word in DOS code page 852, and windows-1250 behind a header that says 1252.
    px::writeTable(dir / "Dos.DB", fields,
                   {{std::string("\xA6lu\x9Cou\x9F"
                                 "k\xEC k\x85\xE5")}},
                   {852});
    // Wrong.DB holds windows-1250 bytes behind a 1252 header, so only a code page passed to the
    // constructor reads it back correctly.
    px::writeTable(dir / "Wrong.DB", fields, {{czech}}, {1252});
    px::writeTable(dir / "Plain.DB", fields, {{czech}}, {1250});

    EXPECT_EQ(Table(dir / "Dos.DB").text("Text"), czech);
    EXPECT_EQ(Table(dir / "Plain.DB").text("Text"), czech);
    EXPECT_EQ(Table(dir / "Wrong.DB", 1250).text("Text"), czech);
    // Read as 1252 the bytes are other letters, and those without a windows-1250 form are "?".
    EXPECT_EQ(Table(dir / "Wrong.DB").text("Text"), cp("Žlu?ou?ký k?ò"));
    // codePage() reports the page used for reading. Here that is the declared page, because none
    // was passed.
    EXPECT_EQ(Table(dir / "Wrong.DB").codePage(), 1252);

    // An unknown code page passed to the constructor throws, and the message names both the file
    // and the number.
    const std::string error = errorOf([&] { Table(dir / "Plain.DB", 4242); });
    EXPECT_NE(error.find("Plain.DB"), std::string::npos) << error;
    EXPECT_NE(error.find("4242"), std::string::npos) << error;
}

// Both files are renamed to other letter cases, yet opening with the original spelling still finds
// the .DB and its .MB.
TEST(ParadoxWrittenTables, CompanionFilesAreFoundWhateverTheirLetterCase) {
    TempDir dir;
    writeVehicles(dir / "Prehledy.DB", 5);
    fs::rename(dir / "Prehledy.DB", dir / "PREHLEDY.db");
    fs::rename(dir / "Prehledy.MB", dir / "prehledy.mB");
    Table table(dir / "Prehledy.DB");
    ASSERT_TRUE(table.locate("CIS_ZAK", "1003"));
    EXPECT_EQ(table.text("Fotky"), "Foto\\3_1.jpg\r\nFoto\\3_2.jpg");
}

// With both files read-only, two Table objects open the same file with independent cursors, and
// reading leaves the bytes unchanged.
TEST(ParadoxWrittenTables, ReadOnlyFilesOpenForSeveralReadersAndStayUnchanged) {
    TempDir dir;
    writeVehicles(dir / "Prijeti.DB", 50);
    const std::string before = readBytes(dir / "Prijeti.DB") + readBytes(dir / "Prijeti.MB");
    fs::permissions(dir / "Prijeti.DB", fs::perms::owner_read);
    fs::permissions(dir / "Prijeti.MB", fs::perms::owner_read);
    Table first(dir / "Prijeti.DB");
    Table second(dir / "Prijeti.DB");
    ASSERT_TRUE(first.locate("CIS_ZAK", "1049"));
    second.next();
    EXPECT_EQ(first.text("Fotky"), "Foto\\49_1.jpg\r\nFoto\\49_2.jpg");
    EXPECT_EQ(second.text("CIS_ZAK"), "1001");
    EXPECT_EQ(readBytes(dir / "Prijeti.DB") + readBytes(dir / "Prijeti.MB"), before);
}

// With no records the table starts at its end. text gives "" rather than throwing, locate fails
// even for "", and next() stays at the end.
TEST(ParadoxWrittenTables, EmptyTableIsAtItsEndAndReadsEmpty) {
    TempDir dir;
    writeVehicles(dir / "TSvyb.DB", 0);
    Table table(dir / "TSvyb.DB");
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_TRUE(table.atEnd());
    EXPECT_EQ(table.text("Fotky"), "");
    EXPECT_FALSE(table.locate("CIS_ZAK", ""));
    table.next();
    EXPECT_TRUE(table.atEnd());
}

// An unknown field name, or an index equal to the field count, throws Error. The message names the
// table file and the field.
TEST(ParadoxWrittenTables, UnknownFieldAndMissingTableNameTheTable) {
    TempDir dir;
    writeVehicles(dir / "Prijeti.DB", 1);
    Table table(dir / "Prijeti.DB");
    std::string error = errorOf([&] { table.text("STAV_TACHOM"); });
    EXPECT_NE(error.find("Prijeti.DB"), std::string::npos) << error;
    EXPECT_NE(error.find("STAV_TACHOM"), std::string::npos) << error;
    EXPECT_THROW(table.locate("STAV_TACHOM", "1"), Error);
    EXPECT_THROW(table.text(table.fields().size()), Error);

    // Opening a file that does not exist throws, with the file's name in the message.
    error = errorOf([&] { Table(dir / "TScheck.DB"); });
    EXPECT_NE(error.find("TScheck.DB"), std::string::npos) << error;
}

// Opening succeeds without the .MB, and plain fields still read. Only reading a memo kept in the
// .MB throws, and the message names both the table and the .MB.
TEST(ParadoxWrittenTables, MemoInTheMbWithoutTheMbFileIsAnError) {
    TempDir dir;
    writeVehicles(dir / "Prehledy.DB", 2);
    fs::remove(dir / "Prehledy.MB");
    Table table(dir / "Prehledy.DB");
    EXPECT_EQ(table.text("CIS_ZAK"), "1000");
    const std::string error = errorOf([&] { table.text("Fotky"); });
    EXPECT_NE(error.find("Prehledy.DB"), std::string::npos) << error;
    EXPECT_NE(error.find(cp(".MB")), std::string::npos) << error;
}

namespace {

// The same table in the Paradox 3 layout: no data header (so no code page) and a table name
// of 79 bytes; the header keeps its size, the data blocks stay where they are.
std::string asParadox3(const std::string& db, std::size_t fieldCount) {
    // names is the offset of the table name in the newer header: 0x78, plus 2 bytes per field, 4
    // bytes, and 4 more per field. For 6 fields that is 120 + 12 + 4 + 24 = 160.
    const std::size_t names = 0x78 + fieldCount * 2 + 4 + fieldCount * 4;
    // Header size, stored as a little-endian 16-bit value in bytes 2 and 3.
    const std::size_t headerSize = std::uint8_t(db[2]) | std::uint8_t(db[3]) << 8;
    // Drops bytes 0x58 to 0x78 and keeps the field part. Of the 261-byte table name it keeps only
    // the first 79 bytes, then everything after the name, so the header shrinks by 32 + 182 bytes.
    std::string header = db.substr(0, 0x58) + db.substr(0x78, names - 0x78) + db.substr(names, 79) +
                         db.substr(names + 261, headerSize - names - 261);
    // Zero padding restores the original header size, so every data block keeps its offset.
    header.resize(headerSize, '\0');
    // Marks the header as the older layout; the test below expects fileVersion() 30 and no
    // declared code page from it.
    header[0x39] = 3;
    return header + db.substr(headerSize);
}

} // namespace

TEST(ParadoxWrittenTables, Paradox3TableWithoutCodePageReadsAsWindows1250) {
    TempDir dir;
    writeVehicles(dir / "Prijeti.DB", 100);
    writeBytes(dir / "Prijeti.DB", asParadox3(readBytes(dir / "Prijeti.DB"), 6));
    // With no code page declared, the Czech text must come out right through the windows-1250
    // default.
    Table table(dir / "Prijeti.DB");
    EXPECT_EQ(table.fileVersion(), 30);
    EXPECT_EQ(table.declaredCodePage(), 0);
    ASSERT_TRUE(table.locate("CIS_ZAK", "1099"));
    EXPECT_EQ(table.text("ZNACKA_VOZIDLA"), cp("Škoda Octavia žluťoučký kůň"));
    EXPECT_EQ(table.text("Fotky"), "Foto\\99_1.jpg\r\nFoto\\99_2.jpg");
}
