/*
 * Tests the base scramble. Every byte moves by the key's byte sum modulo 256, up for Add and down
 * for Subtract, and an empty key or empty data leaves the input as it was. Over all 256 byte
 * values, a shift in either direction is undone by the other.
 */
#include "base/scramble.h"

#include <gtest/gtest.h>

using namespace kobrenta;

namespace {

std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

// Three key bytes that add up to 300, which shifts by 44.
const std::string kKey300 = {'\x64', '\x64', '\x64'};

} // namespace

// The key sum 300 wraps to 44, so 220 + 44 = 264 lands on 8; with key 1 + 2 = 3, "AB" becomes "DE"
// whatever the key order.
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
    // The keys shift by 156, 44 and 255 modulo 256, so the round trip crosses the wrap at 256 both
    // ways.
    for (const std::string& key : {std::string("417"), kKey300, std::string("\xff")}) {
        const auto up = scramble(data, key, ScrambleDirection::Add);
        EXPECT_EQ(up.size(), data.size());
        EXPECT_EQ(scramble(up, key, ScrambleDirection::Subtract), data);
        EXPECT_EQ(
            scramble(scramble(data, key, ScrambleDirection::Subtract), key, ScrambleDirection::Add),
            data);
    }
}
