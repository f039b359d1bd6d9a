/*
 * Checks the text format of the interchange file through appendRecord and parseRecords. Each
 * record is 38 value lines and a line of 70 dashes, every line ending in CR LF. Parsing reads
 * written records back and gives a record cut short empty fields.
 */
#include "stock/interchange.h"

#include <gtest/gtest.h>

using namespace kobrenta;

TEST(Interchange, RecordIsThirtyEightValueLinesAndASeparator) {
    InterchangeRecord r;
    r.cj = "A123";
    r.alias = "BAZAR1";
    r.fotky = "/x/1_WEB.jpg,";
    r.rezerva4 = "1";
    std::string text;
    appendRecord(text, r);

    std::size_t lines = 0;
    for (std::size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) {
        ++lines;
    }
    EXPECT_EQ(lines, 39u);
    EXPECT_EQ(text.substr(0, 14), "A123\r\nBAZAR1\r\n");
    EXPECT_EQ(text.substr(text.size() - 77), "\r\n1\r\n" + std::string(70, '-') + "\r\n");
    EXPECT_NE(text.find("\r\n/x/1_WEB.jpg,\r\n"), std::string::npos);
}

TEST(Interchange, ParsesWhatItWritesAndReadsAShortRecordAsEmpty) {
    InterchangeRecord first;
    first.cj = "A1";
    first.poznamka = "CENA BEZ DPH, pozn.";
    first.rezerva4 = "0";
    InterchangeRecord second;
    second.cj = "B2";
    second.alias = "BAZAR2";
    std::string text;
    appendRecord(text, first);
    appendRecord(text, second);
    // The third record stops after three lines, so its later fields parse as "".
    text += "C3\r\nBAZAR3\r\nosobni\r\n"; // cut short by the end of the file

    const auto records = parseRecords(text);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].poznamka, first.poznamka);
    EXPECT_EQ(records[0].rezerva4, "0");
    EXPECT_EQ(records[1].alias, "BAZAR2");
    EXPECT_EQ(records[2].druhVozidla, "osobni");
    EXPECT_EQ(records[2].znacka, "");
    EXPECT_EQ(records[2].rezerva4, "");
    EXPECT_TRUE(parseRecords("").empty());
}
