// The text forms of single values, at the edges the tables rarely show.

#include "stock/paradox/damage.h"
#include "stock/paradox/values.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kobrenta::paradox;

// Output never uses an exponent: 1e21 is written out in full and 1.5e-7 as 0.00000015. Negative
// zero prints as "0", and NaN or an infinity throws Damage instead of giving text.
TEST(ParadoxValues, NumbersAreTheShortestPlainDecimal) {
    const std::vector<std::pair<double, std::string>> cases = {
        {100000, "100000"},
        {12345.5, "12345.5"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {19.68503937007874, "19.68503937007874"},
        {1e21, "1000000000000000000000"},
        {1.5e-7, "0.00000015"},
        {-84033.6, "-84033.6"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatNumber(value), text);
    EXPECT_THROW(formatNumber(std::numeric_limits<double>::quiet_NaN()), Damage);
    EXPECT_THROW(formatNumber(-std::numeric_limits<double>::infinity()), Damage);
}

// Day 1 is 01.01.0001 and day 3652059 is 31.12.9999; 0, negatives and any day after that last one
// throw. Days 693654 and 693655 are 28.02.1900 and 01.03.1900, so no 29 February 1900 exists,
// while day 730179 is 29.02.2000.
TEST(ParadoxValues, DatesAndTimesWithinTheirRanges) {
    const std::vector<std::pair<std::int32_t, std::string>> dates = {
        {1, "01.01.0001"},      {719163, "01.01.1970"},  {730179, "29.02.2000"},
        {730180, "01.03.2000"}, {693654, "28.02.1900"},  {693655, "01.03.1900"},
        {693960, "31.12.1900"}, {3652059, "31.12.9999"},
    };
    for (const auto& [day, text] : dates)
        EXPECT_EQ(formatDate(day), text);
    for (const std::int32_t day : {0, -366, 3652060})
        EXPECT_THROW(formatDate(day), Damage) << day;

    // Times count milliseconds since midnight. 4212999 is 4212.999 s, which is 1 h 10 min 12.999
    // s, and 86399999 is the last value allowed.
    EXPECT_EQ(formatTime(0), "00:00:00");
    EXPECT_EQ(formatTime(4212999), "01:10:12"); // milliseconds are cut off
    EXPECT_EQ(formatTime(86399999), "23:59:59");
    EXPECT_THROW(formatTime(86400000), Damage);
    EXPECT_THROW(formatTime(-1), Damage);
}

TEST(ParadoxValues, BcdDigitsSignAndBlank) {
    const Field bcd{"BCD", FieldType::Bcd, 17, 0, 2};
    // Pads each value with zero bytes to 17 bytes, the length the unpadded negative value below
    // has as well.
    auto value = [](std::string bytes) {
        bytes.resize(17, '\0');
        return bytes;
    };
    EXPECT_EQ(fixedValueText(bcd, value("\xC2")), "0");
    EXPECT_EQ(fixedValueText(bcd, value(std::string("\xC2") + std::string(14, '\0') + "\x12\x34")),
              "12.34");
    EXPECT_EQ(fixedValueText(bcd, value(std::string("\xC2") + std::string(14, '\0') + "\x12\x30")),
              "12.3");
    // Negative: the digits are complemented.
    EXPECT_EQ(fixedValueText(bcd, std::string("\x42") + std::string(14, '\xFF') + "\xED\xCB"),
              "-12.34");
    EXPECT_EQ(fixedValueText(bcd, value("\x02")), ""); // no "not blank" flag
    // A byte holding a nibble above 9 is not a decimal digit, so it throws Damage.
    EXPECT_THROW(fixedValueText(bcd, value(std::string("\xC2") + std::string(15, '\0') + "\x0A")),
                 Damage);
}
