#pragma once

// The rules by which the stock extraction turns the host program's files and values into the
// lines of an interchange record. Pure functions on windows-1250 texts.

#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

class TextLines;
class IniFile;

// Line 1 of Route.ddd names a place inside the host program's data; the host directory is that
// text up to and including its second separator from the end ("\" and "/" both count, and
// come out as "/"). A text with fewer than two separators stays whole.
std::string hostDirectory(std::string_view routeLine);

// One of the stock databases that the database list file enables.
struct StockDatabase {
    int number = 0;          // 1 to 4
    std::string alias;       // "BAZAR1" to "BAZAR4"
    std::string prefix;      // "A" to "D", or empty when exactly one database is enabled
    std::string dataDirName; // "Data/", "Data2/", "Data3/", "Data4/" below the host directory
};

// The prefix letter that the keys of the database behind `alias` carry when several databases
// are enabled: "A" for BAZAR1 to "D" for BAZAR4; empty for any other alias.
std::string databasePrefix(std::string_view alias);

// Line n (1 to 4) enables database n when its first 15 characters are exactly "TRUE"; line 5
// enables the demo database, which only counts towards the prefix rule.
std::vector<StockDatabase> enabledDatabases(const TextLines& databaseList);

// The VAT rate in percent: parametry.ini, section "DPH", key "DPHZaklSaz"; 19 when the file,
// the section or the key is missing, or the value is no whole number from 0 up.
int vatRate(const IniFile* parameters);
inline constexpr int kDefaultVatRate = 19;

// The technical-data string split at every "*": item 0 is the text before the first "*".
std::vector<std::string> technicalItems(std::string_view text);
// Item n cut to `width` characters (0: whole); empty when there is no such item.
std::string technicalItem(const std::vector<std::string>& items, std::size_t n,
                          std::size_t width = 0);

// The price without VAT for a gross price text at `ratePercent`: the VAT amount rounded up to
// a whole tenth, taken off, the rest rounded to hundredths (half to even) and written without
// its fraction. Exact decimal arithmetic: 100000 at 19 % gives "84033".
std::string netPrice(std::string_view grossPriceText, int ratePercent);

struct ShownAndIsoDate {
    std::string shown; // as the stock has it, or "01/MM/YYYY"
    std::string iso;   // YYYY-MM-DD, before the date check
};

// Date of first registration (`PROVOZ_OD`, DD.MM.YYYY) or else of manufacture.
ShownAndIsoDate registrationDate(std::string_view provozOd, std::string_view mesicVyroby,
                                 std::string_view rokVyroby);

// Technical inspection valid until (MM/YYYY with "_" in unfilled places) as YYYY-MM-01;
// "0000-00-00" when empty.
std::string inspectionIsoDate(std::string_view stkDo);

// An ISO date whose first four characters are no whole number, or an empty one, becomes
// "0000-00-00".
std::string checkedIsoDate(std::string isoDate);

// The odometer reading as read, or empty when it is no whole number.
std::string odometerReading(std::string_view stavTachom);

// At most the first `count` characters.
std::string_view cut(std::string_view text, std::size_t count);

} // namespace kobrenta
