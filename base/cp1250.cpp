#include "base/cp1250.h"

#include <array>
#include <cstdint>

namespace kobrenta::cp1250 {
namespace {

// Unicode code points of the bytes 0x80 to 0xFF. The unassigned bytes 0x81, 0x83, 0x88,
// 0x90 and 0x98 stand for the control characters of the same value.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// windows-1250 bytes of the DOS code page 852 bytes 0x80 to 0xFF; '?' where there is none.
constexpr std::array<std::uint8_t, 128> kFrom852 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xF9, 0xE6, 0xE7, 0xB3, 0xEB, 0xD5, 0xF5, 0xEE, 0x8F, 0xC4, 0xC6,
    0xC9, 0xC5, 0xE5, 0xF4, 0xF6, 0xBC, 0xBE, 0x8C, 0x9C, 0xD6, 0xDC, 0x8D, 0x9D, 0xA3, 0xD7, 0xE8,
    0xE1, 0xED, 0xF3, 0xFA, 0xA5, 0xB9, 0x8E, 0x9E, 0xCA, 0xEA, 0xAC, 0x9F, 0xC8, 0xBA, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xC1, 0xC2, 0xCC, 0xAA, 0x3F, 0x3F, 0x3F, 0x3F, 0xAF, 0xBF, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xC3, 0xE3, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xA4,
    0xF0, 0xD0, 0xCF, 0xCB, 0xEF, 0xD2, 0xCD, 0xCE, 0xEC, 0x3F, 0x3F, 0x3F, 0x3F, 0xDE, 0xD9, 0x3F,
    0xD3, 0xDF, 0xD4, 0xD1, 0xF1, 0xF2, 0x8A, 0x9A, 0xC0, 0xDA, 0xE0, 0xDB, 0xFD, 0xDD, 0xFE, 0xB4,
    0xAD, 0xBD, 0xB2, 0xA1, 0xA2, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xFF, 0xFB, 0xD8, 0xF8, 0x3F, 0xA0,
};

// Letter pairs outside the regular blocks A-Z and 0xC0-0xDE (whose small letters lie 0x20
// higher, all but the signs 0xD7 and 0xDF).
constexpr std::array<std::array<std::uint8_t, 2>, 10> kIrregularPairs = {{
    {0x8A, 0x9A}, // Š š
    {0x8C, 0x9C}, // Ś ś
    {0x8D, 0x9D}, // Ť ť
    {0x8E, 0x9E}, // Ž ž
    {0x8F, 0x9F}, // Ź ź
    {0xA3, 0xB3}, // Ł ł
    {0xA5, 0xB9}, // Ą ą
    {0xAA, 0xBA}, // Ş ş
    {0xAF, 0xBF}, // Ż ż
    {0xBC, 0xBE}, // Ľ ľ
}};

struct CaseTables {
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, 256> lower{};
};

constexpr CaseTables makeCaseTables() {
    CaseTables t;
    for (int b = 0; b < 256; ++b) {
        t.upper[b] = t.lower[b] = static_cast<std::uint8_t>(b);
    }
    auto pair = [&t](int capital, int small) {
        t.upper[small] = static_cast<std::uint8_t>(capital);
        t.lower[capital] = static_cast<std::uint8_t>(small);
    };
    for (int b = 'A'; b <= 'Z'; ++b) {
        pair(b, b + 0x20);
    }
    for (int b = 0xC0; b <= 0xDE; ++b) {
        if (b != 0xD7) {
            pair(b, b + 0x20);
        }
    }
    for (const auto& p : kIrregularPairs) {
        pair(p[0], p[1]);
    }
    return t;
}

constexpr CaseTables kCase = makeCaseTables();

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `pos` and advances past it. Returns U+FFFD for a malformed,
// overlong or truncated sequence (advancing by one byte).
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(s[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    const std::size_t start = pos;
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size() || (static_cast<std::uint8_t>(s[pos]) & 0xC0) != 0x80) {
            pos = start;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<std::uint8_t>(s[pos++]) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0xFFFD;
    }
    return cp;
}

// The byte of each code point up to the highest one the code page has (U+2122); 0 where
// there is none.
constexpr char32_t kHighestCodePoint = 0x2122;

constexpr std::array<std::uint8_t, kHighestCodePoint + 1> makeEncodeTable() {
    std::array<std::uint8_t, kHighestCodePoint + 1> table{};
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        table[kHighHalf[i]] = static_cast<std::uint8_t>(0x80 + i);
    }
    return table;
}

constexpr auto kEncode = makeEncodeTable();

char encode(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<char>(cp);
    }
    const std::uint8_t byte = cp <= kHighestCodePoint ? kEncode[cp] : 0;
    return byte != 0 ? static_cast<char>(byte) : '?';
}

} // namespace

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        out += encode(nextCodePoint(utf8, pos));
    }
    return out;
}

std::string toUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        appendUtf8(out, b < 0x80 ? char32_t{b} : char32_t{kHighHalf[b - 0x80]});
    }
    return out;
}

bool isUnassigned(char c) {
    // Only there does a byte stand for the (C1 control) character of its own value.
    const auto b = static_cast<std::uint8_t>(c);
    return b >= 0x80 && b < 0xA0 && kHighHalf[b - 0x80] == b;
}

std::string fromCp852(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x80) {
            c = static_cast<char>(kFrom852[b - 0x80]);
        }
    }
    return out;
}

char toUpper(char c) {
    return static_cast<char>(kCase.upper[static_cast<std::uint8_t>(c)]);
}

char toLower(char c) {
    return static_cast<char>(kCase.lower[static_cast<std::uint8_t>(c)]);
}

std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = toUpper(c);
    }
    return out;
}

std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = toLower(c);
    }
    return out;
}

} // namespace kobrenta::cp1250
