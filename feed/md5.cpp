/*
 * Computes an MD5 digest by streaming bytes into a 64-byte buffer and folding each full buffer
 * into the four-word state with block(). finish() pushes its padding and the 64-bit bit count
 * through update() itself, so the final blocks take the same path as the data, then writes the
 * state out least significant byte first. finish() changes length_ and the state, so a second call
 * pads again and returns a different value. md5Hex runs one update and one finish on a fresh
 * object.
 */
#include "feed/md5.h"

#include <bit>
#include <cstring>

namespace kobrenta {
namespace {

// The 64 additive constants of the steps, one per step i, used as kSine[i] in block().
constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The rotation amounts, four per round, picked as kShift[(i / 16) * 4 + i % 4]: step 17 is round
// 1, position 1, so index 5 and a rotation of 9.
constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// Assembles four bytes least significant first: bytes 01 02 03 04 give 0x04030201.
std::uint32_t readLittle(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The round function and message word of step i (RFC 1321, 3.4).
std::uint32_t mix(int i, std::uint32_t b, std::uint32_t c, std::uint32_t d, int& word) {
    // The round i / 16 picks both the function and the message word. For example, step 17 uses
    // word (5 * 17 + 1) % 16 = 6.
    switch (i / 16) {
    case 0:
        word = i;
        return (b & c) | (~b & d);
    case 1:
        word = (5 * i + 1) % 16;
        return (d & b) | (~d & c);
    case 2:
        word = (3 * i + 5) % 16;
        return b ^ c ^ d;
    default:
        word = (7 * i) % 16;
        return c ^ (b | ~d);
    }
}

} // namespace

Md5::Md5()
    : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::block(const std::uint8_t* data) {
    std::array<std::uint32_t, 16> x{};
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = readLittle(data + 4 * i);
    }
    // Works on copies so that state_ keeps the chaining value that the block's result is added
    // onto afterwards.
    auto [a, b, c, d] = state_;
    for (int i = 0; i < 64; ++i) {
        int word = 0;
        const std::uint32_t f = mix(i, b, c, d, word) + a + kSine[i] + x[word];
        // The registers rotate a ← d, d ← c, c ← b, and only b gets the new value.
        a = d;
        d = c;
        c = b;
        b += std::rotl(f, kShift[(i / 16) * 4 + i % 4]);
    }
    state_ = {state_[0] + a, state_[1] + b, state_[2] + c, state_[3] + d};
}

void Md5::update(std::string_view bytes) {
    for (const char c : bytes) {
        // length_ counts every byte ever given, so length_ % 64 is the next free place in the
        // buffer. The block runs as soon as the 64th byte lands.
        buffer_[length_ % 64] = static_cast<std::uint8_t>(c);
        if (++length_ % 64 == 0) {
            block(buffer_.data());
        }
    }
}

std::array<std::uint8_t, 16> Md5::finish() {
    // Taken before the padding so that it counts the message alone; it wraps modulo 2^64, as the
    // length field does.
    const std::uint64_t bits = length_ * 8;
    update(std::string_view("\x80", 1));
    // Pads until 8 bytes are left in the block for the length. A 60-byte message gets 0x80 at byte
    // 61, zeros up to 120 bytes (56 into the second block), then the length, making 128.
    while (length_ % 64 != 56) {
        update(std::string_view("\0", 1));
    }
    std::string tail(8, '\0');
    for (int i = 0; i < 8; ++i) {
        tail[i] = static_cast<char>(bits >> (8 * i));
    }
    update(tail);
    std::array<std::uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i) {
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    }
    return digest;
}

std::string md5Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    Md5 md5;
    md5.update(bytes);
    std::string hex;
    // Each byte gives its high nibble, then its low one, so 16 bytes make 32 digits.
    for (const std::uint8_t byte : md5.finish()) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

} // namespace kobrenta
