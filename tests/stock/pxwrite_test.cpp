// The pxlib table writer that tests and the demo installation use to make stock tables.

#include "paradox_fixtures.h"
#include "stock/paradox/table.h"
#include "tools/pxwrite/pxwrite.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using namespace kobrenta::test;
namespace px = kobrenta::pxwrite;
namespace fs = std::filesystem;

// The Alpha field of width 5 keeps "Č1234" of "Č12345678". The memo keeps its whole text, even
// though its width is 11.
TEST(PxWrite, WritesWhatTheReaderReadsBackWithCutTextsAndWholeMemos) {
    TempDir dir;
    const std::vector<px::Field> fields = {{"CIS_ZAK", px::Type::Alpha, 5},
                                           {"VYBAVA", px::Type::Memo, 11}};
    const std::string equipment = cp("ABS; airbag řidiče; klimatizace; tažné zařízení");
    // Writing with code page 852 and reading with 1250 checks two things: the writer converts
    // texts to the page it declares, and the reader converts them back.
    px::writeTable(dir / "TScheck.DB", fields, {{cp("Č12345678"), equipment}}, {852});

    paradox::Table table(dir / "TScheck.DB", 1250);
    EXPECT_EQ(table.declaredCodePage(), 852);
    EXPECT_EQ(table.text("CIS_ZAK"), cp("Č1234"));
    EXPECT_EQ(table.text("VYBAVA"), equipment);
    // The .MB is written in whole 4096-byte blocks.
    EXPECT_EQ(fs::file_size(dir / "TScheck.MB") % 4096, 0u);
}

// Rewriting the table with no memo field deletes the .MB left over from the previous table.
TEST(PxWrite, ReplacesAnOlderTableAndItsMbFile) {
    TempDir dir;
    writeVehicles(dir / "Prehledy.DB", 3);
    ASSERT_TRUE(fs::exists(dir / "Prehledy.MB"));
    px::writeTable(dir / "Prehledy.DB", {{"CIS_ZAK", px::Type::Alpha, 15}}, {{std::string("7")}});
    EXPECT_FALSE(fs::exists(dir / "Prehledy.MB"));
    paradox::Table table(dir / "Prehledy.DB");
    EXPECT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(table.text("CIS_ZAK"), "7");
}

TEST(PxWrite, RejectsValuesThatDoNotFitTheirField) {
    TempDir dir;
    const std::vector<px::Field> fields = {{"Text", px::Type::Alpha, 10},
                                           {"Price", px::Type::Number},
                                           {"Doors", px::Type::Short},
                                           {"Since", px::Type::Date}};
    // Each record breaks exactly one rule, so each throw can only come from that one value.
    const std::vector<px::Record> bad = {
        {1, 1.0, 1, px::Date{2004, 3, 1}},                             // integer in Alpha
        {std::string("a"), std::string("1"), 1, px::Date{2004, 3, 1}}, // text in Number
        {std::string("a"), 1.0, 40000, px::Date{2004, 3, 1}},          // too big for Short
        {std::string("a"), 1.0, -32768, px::Date{2004, 3, 1}},         // would read as blank
        {std::string("a"), 1.0, 1, px::Date{2023, 2, 29}},             // no such day
        {std::string("a"), 1.0, 1},                                    // a value missing
    };
    for (const px::Record& record : bad)
        EXPECT_THROW(px::writeTable(dir / "Bad.DB", fields, {record}), std::runtime_error);
    // A zero-width Alpha field and a Memo of width 10 are refused even with no records; a Memo of
    // width 11 is accepted above.
    EXPECT_THROW(px::writeTable(dir / "Bad.DB", {{"Text", px::Type::Alpha, 0}}, {}),
                 std::runtime_error);
    EXPECT_THROW(px::writeTable(dir / "Bad.DB", {{"Memo", px::Type::Memo, 10}}, {}),
                 std::runtime_error);
}
