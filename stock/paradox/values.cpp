/*
 * Turns the fixed-size bytes of a record field into the text the table reader hands out.
 * fixedValueText is the entry point: an all-zero field is blank, and any other field is decoded by
 * type. Integers and doubles are stored big endian with the sign bit flipped or complemented, then
 * undone here. Dates and timestamps become days counted from 01.01.0001 and go through a
 * civil-calendar conversion. Bad values such as an out-of-range day, a BCD nibble above 9 or an
 * unknown logical byte throw Damage, and the caller sees that as a damaged table.
 */
#include "stock/paradox/values.h"

#include "stock/paradox/bytes.h"
#include "stock/paradox/damage.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace kobrenta::paradox {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
constexpr std::int32_t kFirstDay = 1;           // 01.01.0001
constexpr std::int32_t kLastDay = 3'652'059;    // 31.12.9999
constexpr std::int32_t kUnixEpochDay = 719'163; // 01.01.1970

// An empty view counts as all zero, so it is blank too.
bool allZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// A signed integer of 1 to 8 bytes: big endian, sign bit flipped.
std::int64_t decodeInteger(std::string_view bytes) {
    // bits is 8 to 64. The flip undoes the stored sign bit, and the subtraction below sign-extends
    // a short field to 64 bits.
    const unsigned bits = static_cast<unsigned>(bytes.size()) * 8;
    const std::uint64_t raw = be(bytes) ^ (std::uint64_t{1} << (bits - 1));
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    return static_cast<std::int64_t>((raw ^ sign) - sign); // sign-extend
}

// A double: big endian; positive values have the sign bit flipped, negative ones every bit.
double decodeDouble(std::string_view bytes) {
    std::uint64_t raw = be(bytes);
    // A set top bit marks a stored non-negative value, so only that bit is cleared. Otherwise
    // every bit was inverted when stored.
    raw = (raw & 0x8000'0000'0000'0000ull) ? raw ^ 0x8000'0000'0000'0000ull : ~raw;
    return std::bit_cast<double>(raw);
}

std::string twoDigits(std::int64_t value) {
    // value must be 0 to 99. Larger values would produce non-digit characters.
    char text[3] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    return std::string(text, 2);
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a count of days since 01.01.1970 (H. Hinnant's algorithm).
CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    // Floors the division for negative day counts, so dates before 1970 land in the right era.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

std::string formatTimestamp(double milliseconds) {
    // The range check keeps the day number within what formatDate accepts. Fractions of a
    // millisecond are then dropped by the integer cast.
    if (!std::isfinite(milliseconds) || milliseconds < double(kFirstDay) * kMillisecondsPerDay ||
        milliseconds >= (double(kLastDay) + 1) * kMillisecondsPerDay) {
        throw Damage("časový údaj mimo rozsah");
    }
    const auto whole = static_cast<std::int64_t>(milliseconds);
    // Example: 86,400,000 + 3,600,000 ms gives day 1 and 3,600,000 ms, so "01.01.0001 01:00:00".
    return formatDate(static_cast<std::int32_t>(whole / kMillisecondsPerDay)) + " " +
           formatTime(static_cast<std::int32_t>(whole % kMillisecondsPerDay));
}

std::string bcdDigits(std::string_view bytes, bool negative) {
    std::string digits;
    // Byte 0 is the head byte, so each of the following bytes gives two digits, high nibble first.
    for (const char c : bytes.substr(1)) {
        for (const unsigned nibble : {unsigned(std::uint8_t(c)) >> 4, unsigned(c) & 0x0Fu}) {
            const unsigned digit = negative ? nibble ^ 0x0Fu : nibble;
            if (digit > 9) {
                throw Damage("neplatná číslice v poli BCD");
            }
            digits += static_cast<char>('0' + digit);
        }
    }
    return digits;
}

// A BCD value: the first byte holds the sign (0x80 set: positive), a "not blank" flag (0x40)
// and the count of decimals; 32 digits follow, complemented when negative.
std::string formatBcd(std::string_view bytes) {
    const auto head = static_cast<std::uint8_t>(bytes[0]);
    if ((head & 0x40) == 0) {
        return "";
    }
    const bool negative = (head & 0x80) == 0;
    const unsigned decimals = head & 0x3Fu;
    const std::string digits = bcdDigits(bytes, negative);
    if (decimals > digits.size()) {
        throw Damage("neplatný počet desetinných míst v poli BCD");
    }
    std::string whole = digits.substr(0, digits.size() - decimals);
    std::string fraction = digits.substr(digits.size() - decimals);
    // find_first_not_of returns npos on all zeros, and min turns that into erasing the whole text.
    // Example: digits ending "...0001250" with 3 decimals give whole "1" and fraction "25", so
    // "1.25".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // On an all-zero fraction, npos + 1 wraps to 0, and the whole fraction is erased.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    // A negative zero is written without a minus sign.
    const std::string sign = negative && !(whole.empty() && fraction.empty()) ? "-" : "";
    return sign + (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

std::string formatLogical(std::uint8_t byte) {
    if (byte == 0x80) {
        return "False";
    }
    if (byte == 0x81) {
        return "True";
    }
    throw Damage("neplatná logická hodnota");
}

} // namespace

std::string formatNumber(double value) {
    if (!std::isfinite(value)) {
        throw Damage("neplatné číslo");
    }
    if (value == 0) {
        return "0"; // also for -0
    }
    char text[400];
    // Fixed format without a precision gives the shortest digits that read back to the same
    // double. 400 characters hold the longest fixed text of a finite double.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string formatDate(std::int32_t dayNumber) {
    if (dayNumber < kFirstDay || dayNumber > kLastDay) {
        throw Damage("datum mimo rozsah let 1 až 9999");
    }
    // The day number is shifted so that day 719,163 becomes 0, which civilFromDays maps to
    // 01.01.1970.
    const CivilDate date = civilFromDays(std::int64_t{dayNumber} - kUnixEpochDay);
    // The year is written as two pairs of digits, so years 1 to 999 come out zero-padded to four
    // digits, such as "0005".
    return twoDigits(date.day) + "." + twoDigits(date.month) + "." + twoDigits(date.year / 100) +
           twoDigits(date.year % 100);
}

std::string formatTime(std::int32_t milliseconds) {
    if (milliseconds < 0 || milliseconds >= kMillisecondsPerDay) {
        throw Damage("čas mimo rozsah dne");
    }
    // Milliseconds are truncated. Example: 45,296,789 gives 45,296 seconds, so "12:34:56".
    const std::int32_t seconds = milliseconds / 1000;
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
           twoDigits(seconds % 60);
}

std::string fixedValueText(const Field& field, std::string_view bytes) {
    // Blank is checked before the type, so an all-zero field of any type gives "", including a
    // field type that would otherwise throw.
    if (allZero(bytes)) {
        return "";
    }
    switch (field.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement:
        return std::to_string(decodeInteger(bytes));
    case FieldType::Money:
    case FieldType::Number:
        return formatNumber(decodeDouble(bytes));
    case FieldType::Date:
        return formatDate(static_cast<std::int32_t>(decodeInteger(bytes)));
    case FieldType::Time:
        return formatTime(static_cast<std::int32_t>(decodeInteger(bytes)));
    case FieldType::Timestamp:
        return formatTimestamp(decodeDouble(bytes));
    case FieldType::Logical:
        return formatLogical(static_cast<std::uint8_t>(bytes[0]));
    case FieldType::Bcd:
        return formatBcd(bytes);
    default:
        throw Damage("pole typu " + std::string(1, typeLetter(field.type)) +
                     " nemá pevnou hodnotu");
    }
}

std::string_view alphaBytes(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

std::string_view bytesValue(std::string_view bytes) {
    return allZero(bytes) ? std::string_view() : bytes;
}

BlobPointer parseBlobPointer(std::string_view fieldBytes) {
    // fieldBytes must hold at least 10 bytes. The offset and the length are little endian and
    // follow the leader directly.
    const std::size_t leaderSize = fieldBytes.size() - 10;
    return {fieldBytes.substr(0, leaderSize), le32(fieldBytes, leaderSize),
            le32(fieldBytes, leaderSize + 4)};
}

} // namespace kobrenta::paradox
