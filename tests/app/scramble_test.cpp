/*
 * Tests scramble, which moves each byte of the data by the sum of the key bytes modulo 256, up or
 * down by direction. It also checks that the built-in passwords, in plain and scrambled form, hold
 * no byte that would break a line or end a string.
 */
#include "app/builtins.h"
#include "app/scramble.h"

#include <gtest/gtest.h>

using namespace kobrenta;

namespace {

// Each of the 256 byte values appears once, in order, so a round trip over this string covers
// every byte, zero and 0xff included.
std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

// Three key bytes that add up to 300, which shifts by 44.
const std::string kKey300 = {'\x64', '\x64', '\x64'};

// The explicit length 3 keeps the zero byte in the search set; built from the bare literal, the
// set would stop at the zero and hold only CR and LF.
bool hasLineBreakOrZero(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

TEST(Scramble, ShiftsEveryByteByTheKeySum) {
    struct Case {
        std::string data, key;
        ScrambleDirection direction;
        std::string expected;
    } cases[] = {
        {"abc", "", ScrambleDirection::Add, "abc"},
        {"abc", "", ScrambleDirection::Subtract, "abc"},
        {"", "key", ScrambleDirection::Add, ""},
        {"\xdc", kKey300, ScrambleDirection::Add, "\x08"},      // 220 -> 8
        {"\x08", kKey300, ScrambleDirection::Subtract, "\xdc"}, // 8 -> 220
        {"AB", "\x01\x02", ScrambleDirection::Add, "DE"},
        {"AB", "\x02\x01", ScrambleDirection::Add, "DE"}, // key order does not matter
        {"DE", "\x01\x02", ScrambleDirection::Subtract, "AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scramble(c.data, c.key, c.direction), c.expected);
    }
}

TEST(Scramble, EitherDirectionUndoesTheOtherForEveryByte) {
    const std::string data = allBytes();
    // The digit key "417" sums to 52 + 49 + 55 = 156, kKey300 to 44, and "\xff" shifts by 255
    // modulo 256, so values wrap past 0 and 255 in both directions.
    for (const std::string& key : {std::string("417"), kKey300, std::string("\xff")}) {
        const auto up = scramble(data, key, ScrambleDirection::Add);
        EXPECT_EQ(up.size(), data.size());
        EXPECT_EQ(scramble(up, key, ScrambleDirection::Subtract), data);
        EXPECT_EQ(
            scramble(scramble(data, key, ScrambleDirection::Subtract), key, ScrambleDirection::Add),
            data);
    }
}

// The built-in passwords are written as lines of text files and typed into FTP commands:
// neither their plain nor their scrambled forms may hold a line break or a zero byte.
TEST(Scramble, BuiltInValuesStayOnOneLine) {
    // fixedStored is the fixed password moved down by the settings key's sum, so the loop checks
    // that form as well as the plain values.
    const std::string fixedStored = scramble(
        builtin::fixedFtpPassword(), builtin::kSettingsPasswordKey, ScrambleDirection::Subtract);
    for (const std::string& value : {builtin::fixedFtpPassword(), fixedStored,
                                     builtin::defaultFtpPassword(), builtin::photoHostPassword()}) {
        EXPECT_FALSE(value.empty());
        EXPECT_FALSE(hasLineBreakOrZero(value)) << testing::PrintToString(value);
    }
    EXPECT_EQ(builtin::photoHostPassword().size(), 8u);
    EXPECT_EQ(builtin::kSettingsPasswordKey.size(), 3u);
    EXPECT_NE(builtin::fixedFtpPassword(), builtin::defaultFtpPassword());
}
