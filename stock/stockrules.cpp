/*
 * Implements the rules for the interchange record as pure functions. Prices go through exact
 * decimal arithmetic on 128-bit integers: a leading decimal is parsed, the VAT is taken off and
 * the result is rounded. Dates are rebuilt from fixed character positions of the stock's texts.
 * The database list and the parameter file are reduced to the set of enabled databases and the VAT
 * rate.
 */
#include "stock/stockrules.h"

#include "base/inifile.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "base/textfile.h"

#include <algorithm>
#include <array>

namespace kobrenta {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Characters from..to, counted from 1, as far as the text reaches.
std::string_view chars(std::string_view text, std::size_t from, std::size_t to) {
    // from counts from 1 and must be at least 1. substr clips to to at the end of the text.
    // Example: chars("12.03.2004", 7, 10) is "2004".
    if (from > text.size()) {
        return {};
    }
    return text.substr(from - 1, to - from + 1);
}

// Wide enough for any price text times any rate, with room for the scaling.
__extension__ typedef __int128 Wide;

Wide powerOfTen(int exponent) {
    Wide result = 1;
    // An exponent of zero or less gives 1.
    while (exponent-- > 0) {
        result *= 10;
    }
    return result;
}

// The leading decimal number of a text as digits/10^decimals; a text that starts otherwise
// is 0. Digits beyond what the arithmetic can hold are ignored.
struct Decimal {
    Wide digits = 0;
    int decimals = 0;
};

Decimal leadingDecimal(std::string_view text) {
    constexpr int kMaxDigits = 24;
    Decimal value;
    int digitCount = 0;
    bool inFraction = false;
    for (char c : text) {
        // Only the first dot starts the fraction, and a second dot ends the number. Example:
        // "1234.50 Kč" gives digits 123450 with 2 decimals. A leading sign or space gives 0.
        if (c == '.' && !inFraction) {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (digitCount++ < kMaxDigits) {
                value.digits = value.digits * 10 + (c - '0');
                value.decimals += inFraction ? 1 : 0;
            }
        } else {
            break;
        }
    }
    return value;
}

// Divides by 10^places, rounding half to even.
Wide roundHalfEven(Wide value, int places) {
    if (places <= 0) {
        return value;
    }
    const Wide divisor = powerOfTen(places);
    const Wide quotient = value / divisor;
    const Wide twiceRest = (value % divisor) * 2;
    // Example: 12345 to 1 place gives quotient 1234 and twiceRest 10, equal to the divisor with an
    // even quotient, so 1234. 12355 gives 1236.
    if (twiceRest > divisor || (twiceRest == divisor && quotient % 2 != 0)) {
        return quotient + 1;
    }
    return quotient;
}

std::string toText(Wide value) {
    if (value == 0) {
        return "0";
    }
    const bool negative = value < 0;
    std::string text;
    for (; value != 0; value /= 10) {
        const int digit = static_cast<int>(value % 10);
        // A negative value gives negative remainders, so each digit is negated instead of the
        // whole value, which keeps the smallest value from overflowing.
        text += static_cast<char>('0' + (negative ? -digit : digit));
    }
    if (negative) {
        text += '-';
    }
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace

std::string_view cut(std::string_view text, std::size_t count) {
    return text.substr(0, count);
}

std::string hostDirectory(std::string_view routeLine) {
    int separators = 0;
    for (std::size_t i = routeLine.size(); i-- > 0;) {
        // Scans from the end. Example: "C:\Bazar\Data\Route" stops at the separator after "Bazar"
        // and gives "C:/Bazar/". A trailing separator counts as the first one.
        if (isSeparator(routeLine[i]) && ++separators == 2) {
            return withSlashes(routeLine.substr(0, i + 1));
        }
    }
    return withSlashes(routeLine);
}

std::string databasePrefix(std::string_view alias) {
    static const std::array<std::string_view, 4> aliases = {"BAZAR1", "BAZAR2", "BAZAR3", "BAZAR4"};
    const auto found = std::find(aliases.begin(), aliases.end(), alias);
    if (found == aliases.end()) {
        return {};
    }
    // The index in the alias list picks the letter: BAZAR3 gives "C".
    return std::string(1, static_cast<char>('A' + (found - aliases.begin())));
}

std::vector<StockDatabase> enabledDatabases(const TextLines& databaseList) {
    static const std::array<const char*, 4> dataDirs = {"Data/", "Data2/", "Data3/", "Data4/"};
    // Since the first 15 characters must equal "TRUE", only a line that is exactly "TRUE" enables
    // its database.
    auto enabled = [&](int line) { return cut(databaseList.line(line), 15) == "TRUE"; };

    std::vector<StockDatabase> databases;
    for (int n = 1; n <= 4; ++n) {
        if (enabled(n)) {
            const std::string alias = "BAZAR" + std::to_string(n);
            databases.push_back({n, alias, databasePrefix(alias), dataDirs[n - 1]});
        }
    }
    const std::size_t enabledCount = databases.size() + (enabled(5) ? 1 : 0);
    if (enabledCount == 1) {
        for (auto& db : databases) {
            db.prefix.clear();
        }
    }
    return databases;
}

int vatRate(const IniFile* parameters) {
    if (parameters == nullptr) {
        return kDefaultVatRate;
    }
    const auto rate = parseWholeNumber(parameters->value("DPH", "DPHZaklSaz", ""));
    // A value that is no whole number or is negative falls back to 19.
    return rate && *rate >= 0 ? *rate : kDefaultVatRate;
}

std::vector<std::string> technicalItems(std::string_view text) {
    // There is always at least one item. "a**b" gives "a", "" and "b", and a trailing "*" adds an
    // empty item.
    std::vector<std::string> items(1);
    for (char c : text) {
        if (c == '*') {
            items.emplace_back();
        } else {
            items.back() += c;
        }
    }
    return items;
}

std::string technicalItem(const std::vector<std::string>& items, std::size_t n, std::size_t width) {
    if (n >= items.size()) {
        return {};
    }
    return std::string(width == 0 ? std::string_view(items[n]) : cut(items[n], width));
}

std::string netPrice(std::string_view grossPriceText, int ratePercent) {
    // Everything is counted in units of 10^-scale; the VAT amount V = G * R / (100 + R).
    const Decimal gross = leadingDecimal(grossPriceText);
    // At least one decimal is kept, so unit is 10 or more and vatInTenths * unit / 10 below is
    // exact.
    const int scale = std::max(gross.decimals, 1);
    const Wide g = gross.digits * powerOfTen(scale - gross.decimals);
    const Wide unit = powerOfTen(scale);
    const Wide vatNumerator = g * ratePercent;
    const Wide vatDenominator = unit * (100 + ratePercent);

    const Wide whole = vatNumerator / vatDenominator;
    const Wide rest = vatNumerator % vatDenominator;
    Wide vatInTenths = whole * 10;
    if (rest != 0) {
        const Wide hundredths = rest * 100 / vatDenominator; // the fraction cut, 0 to 99
        // Tenths come from the hundredths, rounded up, and any nonzero rest costs at least one
        // tenth. Trace for 100000 at 19 %: g is 1,000,000 tenths, the quotient of 19,000,000 by
        // 1190 is 15,966 rest 460, hundredths is 38, so vatInTenths is 159,664. net is 840,336
        // tenths, which gives 8,403,360 hundredths and "84033".
        vatInTenths += std::max<Wide>(1, (hundredths + 9) / 10);
    }
    const Wide net = g - vatInTenths * unit / 10;
    const Wide netInHundredths = scale >= 2 ? roundHalfEven(net, scale - 2) : net * 10;
    return toText(netInHundredths / 100);
}

ShownAndIsoDate registrationDate(std::string_view provozOd, std::string_view mesicVyroby,
                                 std::string_view rokVyroby) {
    if (!provozOd.empty()) {
        // Picks DD.MM.YYYY apart by position: "12.03.2004" gives "2004-03-12". A shorter text
        // gives shorter or empty pieces.
        std::string iso(chars(provozOd, 7, 10));
        iso += '-';
        iso += chars(provozOd, 4, 5);
        iso += '-';
        iso += chars(provozOd, 1, 2);
        return {std::string(provozOd), iso};
    }
    if (rokVyroby.empty()) {
        return {};
    }
    std::string month(mesicVyroby);
    // Example: month "3" with year "2004" gives "01/03/2004" and "2004-03-01". An empty month or
    // "0" becomes January.
    if (month.empty() || month == "0") {
        month = "01";
    } else if (month.size() == 1) {
        month = "0" + month;
    }
    const std::string year(rokVyroby);
    return {"01/" + month + "/" + year, year + "-" + month + "-01"};
}

std::string inspectionIsoDate(std::string_view stkDo) {
    if (stkDo.empty()) {
        return "0000-00-00";
    }
    std::string month(chars(stkDo, 1, 2));
    // Only a leading "_" is replaced: "_3/2010" gives "2010-03-01", and "__/____" gives
    // "0000-01-01".
    if (month == "__") {
        month = "01";
    } else if (!month.empty() && month[0] == '_') {
        month[0] = '0';
    }
    std::string year(chars(stkDo, 4, 7));
    if (year == "____") {
        year = "0000";
    }
    return year + "-" + month + "-01";
}

std::string checkedIsoDate(std::string isoDate) {
    if (isoDate.empty() || !parseWholeNumber(cut(isoDate, 4))) {
        return "0000-00-00";
    }
    return isoDate;
}

std::string odometerReading(std::string_view stavTachom) {
    // The text is kept as read, not reformatted from the parsed number.
    return parseWholeNumber(stavTachom) ? std::string(stavTachom) : std::string();
}

} // namespace kobrenta
