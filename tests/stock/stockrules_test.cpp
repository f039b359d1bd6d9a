/*
 * Checks the pure rules the stock module applies to host settings and stored vehicle texts, each
 * as a table of inputs and expected outputs. Inputs are built in memory through IniFile::parse and
 * TextLines, so no file is read. Most cases probe the edges: empty, malformed or out-of-range
 * texts, and the default each rule falls back to.
 */
#include "base/inifile.h"
#include "base/textfile.h"
#include "stock/stockrules.h"

#include <gtest/gtest.h>

using namespace kobrenta;

// Backslashes become slashes, and the text is cut after the second separator from the end, so a
// route with or without a trailing file name gives the same host. "Data\" has only one separator
// and stays whole.
TEST(StockRules, HostDirectoryEndsAtTheSecondSeparatorFromTheEnd) {
    struct Case {
        std::string route, host;
    } cases[] = {
        {"C:\\HOST\\DATA\\", "C:/HOST/"},
        {"C:\\HOST\\DATA\\Prijeti.DB", "C:/HOST/"},
        {"/srv/garnovek/Data/", "/srv/garnovek/"},
        {"/srv/garnovek/Data/Prijeti.DB", "/srv/garnovek/"},
        {"Data\\", "Data/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostDirectory(c.route), c.host) << c.route;
    }
}

// Line i switches on BAZAR i+1 only when it is exactly "TRUE". Prefix letters follow the
// database's position (BAZAR2 is B). They are given when more than one database is on or the fifth
// line is "TRUE", and that fifth line alone enables nothing.
TEST(StockRules, DatabaseListAndPrefixes) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, std::string>> aliasAndPrefix;
    } cases[] = {
        {{"TRUE", "FALSE", "FALSE", "FALSE", ""}, {{"BAZAR1", ""}}},
        {{"TRUE", "", "", "", "TRUE"}, {{"BAZAR1", "A"}}},
        {{"", "", "", "", "TRUE"}, {}},
        {{"", "", "", "TRUE", "FALSE"}, {{"BAZAR4", ""}}},
        {{"TRUE", "TRUE"}, {{"BAZAR1", "A"}, {"BAZAR2", "B"}}},
        {{"FALSE", "TRUE", "TRUE", "TRUE"}, {{"BAZAR2", "B"}, {"BAZAR3", "C"}, {"BAZAR4", "D"}}},
        {{"true", " TRUE", "TRUE ", "TRUExxxxxxxxxxxx"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& db : enabledDatabases(TextLines(c.lines))) {
            got.emplace_back(db.alias, db.prefix);
        }
        EXPECT_EQ(got, c.aliasAndPrefix) << testing::PrintToString(c.lines);
    }
    const auto second = enabledDatabases(TextLines({"", "TRUE"}));
    ASSERT_EQ(second.size(), 1u);
    // The second database's data directory is "Data2/".
    EXPECT_EQ(second[0].dataDirName, "Data2/");
}

// Section and key match in any case, and spaces are trimmed. A null pointer, another section, or
// an empty, fractional or negative value falls back to 19, while 0 is kept.
TEST(StockRules, VatRateFromParameters) {
    EXPECT_EQ(vatRate(nullptr), 19);
    struct Case {
        std::string ini;
        int rate;
    } cases[] = {
        {"[DPH]\r\nDPHZaklSaz=21\r\n", 21},   {"[dph]\r\n dphzaklsaz = 20 \r\n", 20},
        {"[DPH]\r\nDPHZaklSaz=21.5\r\n", 19}, {"[DPH]\r\nDPHZaklSaz=\r\n", 19},
        {"[DPH]\r\nDPHZaklSaz=-100\r\n", 19}, {"[JINE]\r\nDPHZaklSaz=21\r\n", 19},
        {"[DPH]\r\nDPHZaklSaz=0\r\n", 0},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::parse(c.ini);
        EXPECT_EQ(vatRate(&ini), c.rate) << c.ini;
    }
}

TEST(StockRules, TechnicalItems) {
    // The text is split at stars, with the text before the first star as item 0. technicalItem
    // cuts to an optional length and gives "" for an index past the last item.
    const auto items = technicalItems("x*Octavia*1.9 TDI**B*5dveri_navic");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], "x");
    EXPECT_EQ(technicalItem(items, 1), "Octavia");
    EXPECT_EQ(technicalItem(items, 2), "1.9 TDI");
    EXPECT_EQ(technicalItem(items, 3), "");
    EXPECT_EQ(technicalItem(items, 5, 10), "5dveri_nav");
    EXPECT_EQ(technicalItem(items, 26, 10), "");
    EXPECT_EQ(technicalItems("*A").size(), 2u);
}

// VAT is gross × rate / (100 + rate), rounded up to a tenth, and net is gross minus VAT, cut to a
// whole number. For example, 1000.99 at 19 gives 159.821, rounded up to 159.9, net 841.09, shown
// as 841. Text that is not a number gives "0".
TEST(StockRules, NetPrice) {
    struct Case {
        std::string gross;
        int rate;
        std::string net;
    } cases[] = {
        {"100000", 19, "84033"}, // VAT 15966.3865 -> 15966.4, net 84033.6
        {"119", 19, "100"},      // VAT exactly 19
        {"11.9", 19, "10"},      // VAT exactly 1.9, a whole tenth, stays
        {"100", 0, "100"},       {"", 19, "0"},
        {"abc", 19, "0"},        {"250000,50", 19, "210084"}, // a decimal comma ends the number
        {"1000.99", 19, "841"},                               // VAT 159.821 -> 159.9, net 841.09
        {"100001", 21, "82645"}, // VAT 17355.5702 -> 17355.6, net 82645.4
        {"1", 19, "0"},          // VAT 0.1596 -> 0.2, net 0.8
        {"100.001", 19, "84"},   // VAT 15.9665 -> 16.0, net 84.001 -> 84.00
    };
    for (const auto& c : cases) {
        EXPECT_EQ(netPrice(c.gross, c.rate), c.net) << c.gross << " at " << c.rate;
    }
}

// A PROVOZ_OD date is used as given. Otherwise the first of the given month and year is shown as
// dd/mm/yyyy, with month 0 or an empty month meaning January. With no year, both texts are empty.
TEST(StockRules, RegistrationDate) {
    struct Case {
        std::string provozOd, mesic, rok, shown, iso;
    } cases[] = {
        {"15.03.2004", "7", "2001", "15.03.2004", "2004-03-15"},
        {"", "3", "2004", "01/03/2004", "2004-03-01"},
        {"", "11", "2004", "01/11/2004", "2004-11-01"},
        {"", "0", "2004", "01/01/2004", "2004-01-01"},
        {"", "", "2004", "01/01/2004", "2004-01-01"},
        {"", "5", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto date = registrationDate(c.provozOd, c.mesic, c.rok);
        EXPECT_EQ(date.shown, c.shown);
        EXPECT_EQ(date.iso, c.iso);
    }
}

// The inspection text is month/year, with underscores for unknown digits. checkedIsoDate turns
// empty text, a letter in the year or a missing year into 0000-00-00.
TEST(StockRules, InspectionDateAndDateCheck) {
    struct Case {
        std::string stkDo, iso;
    } cases[] = {
        {"__/____", "0000-01-01"}, {"_5/2009", "2009-05-01"}, {"", "0000-00-00"},
        {"11/2027", "2027-11-01"}, {"1_/2027", "2027-1_-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkedIsoDate(inspectionIsoDate(c.stkDo)), c.iso) << c.stkDo;
    }
    EXPECT_EQ(checkedIsoDate(""), "0000-00-00");
    EXPECT_EQ(checkedIsoDate("20x4-01-01"), "0000-00-00");
    EXPECT_EQ(checkedIsoDate("-03-15"), "0000-00-00");
}

// Digits with leading spaces pass unchanged. An inner or trailing space, an eleven-digit value or
// empty text gives "".
TEST(StockRules, OdometerReading) {
    EXPECT_EQ(odometerReading("125000"), "125000");
    EXPECT_EQ(odometerReading("  125000"), "  125000");
    EXPECT_EQ(odometerReading("125 000"), "");
    EXPECT_EQ(odometerReading("125000 "), "");
    EXPECT_EQ(odometerReading("99999999999"), "");
    EXPECT_EQ(odometerReading(""), "");
}
