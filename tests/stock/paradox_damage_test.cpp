// Damaged tables: truncated and patched files give an error that names the table, never a
// crash, a hang or a wrong value.

#include "base/error.h"
#include "paradox_fixtures.h"
#include "stock/paradox/table.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace kobrenta;
using namespace kobrenta::test;
using paradox::Table;
namespace fs = std::filesystem;

namespace {

// The folder of real tables comes from a build-time macro. The mutation test skips when the folder
// is missing.
const fs::path kTestData = KOBRENTA_PARADOX_TESTDATA;

// Every value of every record (at most `limit` records) and a locate on the first field;
// the texts in order, or the error's text.
struct Reading {
    std::vector<std::string> texts;
    std::string error;
};

// Catches only Error. Any other exception, or a crash, leaves readEverything and fails the test
// that called it. The final locate also reads the first field of the records.
Reading readEverything(const fs::path& path, std::uint32_t limit = UINT32_MAX) {
    Reading reading;
    try {
        Table table(path);
        std::uint32_t count = 0;
        for (table.first(); !table.atEnd() && count < limit; table.next(), ++count) {
            for (std::size_t i = 0; i < table.fields().size(); ++i)
                reading.texts.push_back(table.text(i));
        }
        table.locate(table.fields()[0].name, "?");
    } catch (const Error& error) {
        reading.error = error.what();
    }
    return reading;
}

// Either everything read as it did before the damage, or an error that names the table.
void expectIntactOrNamed(const Reading& damaged, const Reading& intact, const std::string& name) {
    // An empty error means the read succeeded, and then every text must equal the undamaged read.
    // A different value with no error fails the test.
    if (damaged.error.empty()) {
        EXPECT_EQ(damaged.texts, intact.texts);
    } else {
        EXPECT_NE(damaged.error.find(name), std::string::npos) << damaged.error;
    }
}

std::uint16_t le16At(const std::string& bytes, std::size_t at) {
    // Reads two bytes little-endian: bytes 0x34 0x12 give 0x1234.
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

// Writes the low `size` bytes of `value`, lowest first. For example, 999 with size 2 writes 0xE7
// then 0x03.
void putLe(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + std::size_t(i)] = char(value >> (8 * i));
}

// Offsets in a table written by writeVehicles.
struct Layout {
    std::size_t headerSize;
    std::size_t blockSize;
    std::size_t firstRecord() const { return headerSize + 6; }
    // Blocks are numbered from 1. With a 2048-byte header and 2048-byte blocks, block(3) starts at
    // 2048 + 2 × 2048 = 6144.
    std::size_t block(int number) const { return headerSize + std::size_t(number - 1) * blockSize; }
};

Layout layoutOf(const std::string& db) {
    // The header size is read from offset 2. The block size is the byte at offset 5 times 1024.
    return {le16At(db, 2), std::size_t(std::uint8_t(db[5])) * 1024};
}

// Byte offsets inside a record. They sum the widths of the fields that come before it in
// writeVehicles' order.
constexpr std::size_t kProvozOd = 15 + 30 + 8;                 // offset of PROVOZ_OD in a record
constexpr std::size_t kFotkyPointer = 15 + 30 + 8 + 4 + 1 + 5; // the memo's blob pointer

struct Patch {
    const char* what;
    std::function<void(std::string& db, std::string& mb, const Layout&)> apply;
    const char* message; // part of the error's text (UTF-8)
};

// Each patch changes one thing in a copy of the 200-row table and names words its error must
// contain. The words are written in UTF-8 and converted with cp before the search.
const std::vector<Patch> kPatches = {
    {"block chain loops", [](auto& db, auto&, auto& l) { putLe(db, l.block(2), 1, 2); },
     "zacyklil"},
    {"block chain leaves the file", [](auto& db, auto&, auto& l) { putLe(db, l.block(1), 999, 2); },
     "mimo soubor"},
    {"first block outside the file", [](auto& db, auto&, auto&) { putLe(db, 0x0E, 60000, 2); },
     "mimo soubor"},
    {"record count disagrees", [](auto& db, auto&, auto&) { putLe(db, 0x06, 201, 4); }, "201"},
    {"block content longer than the block",
     [](auto& db, auto&, auto& l) { putLe(db, l.block(1) + 4, 0x7FF0 / 73 * 73, 2); },
     "délku obsahu"},
    {"header larger than the file", [](auto& db, auto&, auto&) { putLe(db, 0x02, 0xFFFF, 2); },
     "hlavičky"},
    {"record size zero", [](auto& db, auto&, auto&) { putLe(db, 0x00, 0, 2); }, "velikost záznamu"},
    {"unknown field type", [](auto& db, auto&, auto&) { db[0x78] = 0x42; }, "typ pole"},
    {"alpha field of length zero", [](auto& db, auto&, auto&) { db[0x79] = 0; }, "délku"},
    {"password protected", [](auto& db, auto&, auto&) { putLe(db, 0x25, 0x12345678, 4); },
     "heslem"},
    {"index file, not a data table", [](auto& db, auto&, auto&) { db[0x04] = 1; },
     "datová tabulka"},
    {"unknown file version", [](auto& db, auto&, auto&) { db[0x39] = 0x0F; }, "verze"},
    {"blob pointer past the .MB",
     [](auto& db, auto&, auto& l) { putLe(db, l.firstRecord() + kFotkyPointer, 0x00FFFFFF, 4); },
     ".MB"},
    {"blob pointer to the .MB header",
     [](auto& db, auto&, auto& l) { putLe(db, l.firstRecord() + kFotkyPointer, 0x000000FF, 4); },
     ".MB"},
    {"blob block of the wrong type", [](auto&, auto& mb, auto&) { mb[0x1000] = 4; }, ".MB"},
    {"blob slot pointing into the slot table",
     [](auto&, auto& mb, auto&) {
         // Sets the first byte of each of 64 five-byte slot entries, from 12 bytes into the .MB
         // block at 0x1000.
         for (std::size_t slot = 0; slot < 64; ++slot)
             mb[0x1000 + 12 + slot * 5] = 1;
     },
     ".MB"},
    {"date beyond the year 9999",
     [](auto& db, auto&, auto& l) { putLe(db, l.firstRecord() + kProvozOd, 0xFFFFFFFF, 4); },
     "datum"},
};

} // namespace

TEST(ParadoxDamagedTables, EachKindOfDamageGivesAnErrorThatNamesTheTable) {
    TempDir dir;
    writeVehicles(dir / "Prijeti.DB", 200);
    const std::string db = readBytes(dir / "Prijeti.DB");
    const std::string mb = readBytes(dir / "Prijeti.MB");
    // Each patch starts from the intact bytes, and both files are written every time. So damage
    // from an earlier patch, even one made only to the .MB, never carries into the next.
    for (const Patch& patch : kPatches) {
        SCOPED_TRACE(patch.what);
        std::string damagedDb = db, damagedMb = mb;
        // The layout is taken from the undamaged header, so patches that change the header size or
        // block size still aim at the intended bytes.
        patch.apply(damagedDb, damagedMb, layoutOf(db));
        writeBytes(dir / "Prijeti.DB", damagedDb);
        writeBytes(dir / "Prijeti.MB", damagedMb);
        const Reading reading = readEverything(dir / "Prijeti.DB");
        EXPECT_NE(reading.error.find("Prijeti.DB"), std::string::npos) << reading.error;
        EXPECT_NE(reading.error.find(cp(patch.message)), std::string::npos) << reading.error;
    }
}

TEST(ParadoxDamagedTables, TruncatedFilesReadWhollyOrGiveAnError) {
    TempDir dir;
    writeVehicles(dir / "Prijeti.DB", 200);
    const std::string db = readBytes(dir / "Prijeti.DB");
    const std::string mb = readBytes(dir / "Prijeti.MB");
    const Reading intact = readEverything(dir / "Prijeti.DB");
    ASSERT_EQ(intact.error, "");
    // Cuts at every 7th byte through the first 0x800 bytes, then every 331st byte. The small steps
    // cover the start of the file closely and the large ones keep the file's remaining cuts quick.
    for (std::size_t length = 0; length < db.size(); length += length < 0x800 ? 7 : 331) {
        SCOPED_TRACE("table cut to " + std::to_string(length));
        writeBytes(dir / "Prijeti.DB", db.substr(0, length));
        expectIntactOrNamed(readEverything(dir / "Prijeti.DB"), intact, "Prijeti.DB");
    }
    // The intact .DB is written back first, so only the .MB is short in the second loop.
    writeBytes(dir / "Prijeti.DB", db);
    for (std::size_t length = 0; length < mb.size(); length += 509) {
        SCOPED_TRACE(".MB cut to " + std::to_string(length));
        writeBytes(dir / "Prijeti.MB", mb.substr(0, length));
        expectIntactOrNamed(readEverything(dir / "Prijeti.DB"), intact, "Prijeti.DB");
    }
}

// Random bytes overwritten in copies of the real tables: whatever the reader makes of them,
// it throws nothing but the program's error.
TEST(ParadoxDamagedTables, MutatedRealTablesThrowOnlyTheProgramsError) {
    if (!fs::is_directory(kTestData))
        GTEST_SKIP() << "real Paradox tables not found in " << kTestData;
    // A fixed seed makes every round's bytes the same on each run, so a failure can be repeated.
    std::mt19937 random(20261212);
    TempDir dir;
    for (const auto& entry : fs::recursive_directory_iterator(kTestData)) {
        // Extensions are compared after lowering their case, so ".DB" and ".db" both count.
        const std::string extension = cp1250::toLower(entry.path().extension().string());
        if (extension != ".db")
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::string db = readBytes(entry.path());
        const fs::path mbPath = fs::path(entry.path()).replace_extension(".MB");
        const fs::path mbLower = fs::path(entry.path()).replace_extension(".mb");
        const std::string mb = readBytes(fs::exists(mbPath) ? mbPath : mbLower);
        for (int round = 0; round < 40; ++round) {
            std::string mutatedDb = db, mutatedMb = mb;
            // Every fourth round changes the .MB, when the table has one, and the other rounds
            // change the .DB. Odd rounds may hit any byte. Even rounds hit only the first 0x800
            // bytes. Rounds change from 1 to 5 bytes.
            std::string& target = (round % 4 == 3 && !mb.empty()) ? mutatedMb : mutatedDb;
            const std::size_t span =
                round % 2 ? target.size() : std::min<std::size_t>(0x800, target.size());
            for (int i = 0; i < 1 + round % 5; ++i)
                target[random() % span] = char(random());
            writeBytes(dir / "T.DB", mutatedDb);
            writeBytes(dir / "T.MB", mutatedMb);
            // Reading stops after 300 records to bound each round. An Error must name the copy,
            // T.DB. Any other exception escapes readEverything and fails the test.
            const Reading reading = readEverything(dir / "T.DB", 300);
            if (!reading.error.empty()) {
                EXPECT_NE(reading.error.find("T.DB"), std::string::npos) << reading.error;
            }
        }
    }
}
