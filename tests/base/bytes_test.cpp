/*
 * Tests the byte readers: little-endian 16- and 32-bit reads at an offset, and a big-endian read
 * of at most the first eight bytes. Any read that does not lie wholly inside the bytes throws
 * ByteRangeError.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>
#include <string>

using namespace kobrenta;

namespace {

// With five bytes, a two-byte read at offset 3 and a four-byte read at offset 1 just fit, and one
// step further does not.
const std::string kBytes = {'\x01', '\x80', '\xff', '\x7f', '\x00'};

TEST(Bytes, ReadsLittleAndBigEndianNumbers) {
    EXPECT_EQ(byteAt(kBytes, 2), 0xffu);
    EXPECT_EQ(le16(kBytes, 0), 0x8001u);
    EXPECT_EQ(le16(kBytes, 3), 0x007fu); // the last two bytes
    EXPECT_EQ(le32(kBytes, 0), 0x7fff8001u);
    EXPECT_EQ(le32(kBytes, 1), 0x007fff80u);
    EXPECT_EQ(be(kBytes), 0x0180ff7f00u);
    EXPECT_EQ(be("\x01\x02\x03\x04\x05\x06\x07\x08\x09"), 0x0102030405060708u); // first 8 only
    EXPECT_EQ(be(""), 0u);
}

TEST(Bytes, AReadThatLeavesTheBytesThrows) {
    // In size_t, offset plus width gives 1 and 2 in the last two cases, both inside the five
    // bytes, so these throw only where the range is judged without that sum.
    const struct {
        const char* what;
        std::size_t at;
        int width;
    } cases[] = {
        {"a byte just past the end", 5, 1},
        {"a number overlapping the end", 4, 2},
        {"a long overlapping the end", 2, 4},
        {"an offset far beyond the end", static_cast<std::size_t>(-1), 2},
        {"an offset that wraps around", static_cast<std::size_t>(-2), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.width) {
        case 1:
            EXPECT_THROW(byteAt(kBytes, c.at), ByteRangeError);
            break;
        case 2:
            EXPECT_THROW(le16(kBytes, c.at), ByteRangeError);
            break;
        default:
            EXPECT_THROW(le32(kBytes, c.at), ByteRangeError);
        }
    }
    EXPECT_THROW(le16({}, 0), ByteRangeError);
}

} // namespace
