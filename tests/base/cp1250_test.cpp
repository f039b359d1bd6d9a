#include "base/cp1250.h"

#include <QString>
#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

using namespace kobrenta;

namespace {

// glibc's own windows-1250 table, to check ours against an independent one.
std::string iconvToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    std::string out(in.size() * 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return {};
    }
    out.resize(out.size() - dstLeft);
    return out;
}

const std::string kCzechSmallUtf8 = "áäčďéěíĺľňóôŕřšťúůýž";
const std::string kCzechCapitalUtf8 = "ÁÄČĎÉĚÍĹĽŇÓÔŔŘŠŤÚŮÝŽ";

} // namespace

TEST(Cp1250, EveryAssignedByteAgreesWithIconv) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string expected = iconvToUtf8(byte);
        if (expected.empty()) {
            continue; // unassigned in glibc's table: 0x81, 0x83, 0x88, 0x90, 0x98
        }
        EXPECT_EQ(cp1250::toUtf8(byte), expected) << "byte " << b;
        EXPECT_EQ(cp1250::fromUtf8(expected), byte) << "byte " << b;
    }
}

TEST(Cp1250, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(cp1250::fromUtf8(cp1250::toUtf8(all)), all);
}

TEST(Cp1250, CharactersWithoutAFormBecomeQuestionMarks) {
    struct Case {
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"Ярослав", "???????"}, // Cyrillic
        {"€ 100", "\x80 100"},  // the euro sign has a form
        {"ø", "?"},             // Danish o with stroke
        {"a\xff"
         "b",
         "a?b"},               // a byte that never starts UTF-8
        {"\xc4", "?"},         // sequence cut short at the end
        {"\xc4x", "?x"},       // sequence cut short before ASCII
        {"\xc0\xaf", "?"},     // overlong slash
        {"\xed\xa0\x80", "?"}, // surrogate
        {"😀", "?"},            // outside the basic plane
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1250::fromUtf8(c.utf8), c.expected) << c.utf8;
    }
}

TEST(Cp1250, CzechAndSlovakLettersChangeCase) {
    const std::string small = cp1250::fromUtf8(kCzechSmallUtf8);
    const std::string capital = cp1250::fromUtf8(kCzechCapitalUtf8);
    ASSERT_EQ(small.size(), 20u);
    EXPECT_EQ(cp1250::toUpper(small), capital);
    EXPECT_EQ(cp1250::toLower(capital), small);
    EXPECT_EQ(cp1250::toUpper("abc xyz 09"), "ABC XYZ 09");
    EXPECT_EQ(cp1250::toLower("ABC XYZ 09"), "abc xyz 09");
}

TEST(Cp1250, CaseAgreesWithUnicodeForEveryLetter) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const QString ch = QString::fromStdString(cp1250::toUtf8(byte));
        const std::string upper = cp1250::fromUtf8(ch.toUpper().toStdString());
        const std::string lower = cp1250::fromUtf8(ch.toLower().toStdString());
        // A character whose other case has no windows-1250 form keeps its byte.
        EXPECT_EQ(cp1250::toUpper(byte), upper.size() == 1 && upper != "?" ? upper : byte)
            << "byte " << b;
        EXPECT_EQ(cp1250::toLower(byte), lower.size() == 1 && lower != "?" ? lower : byte)
            << "byte " << b;
    }
}

TEST(Cp1250, Cp852CzechLettersBecomeWindows1250) {
    // "Příliš žluťoučký kůň úpěl ďábelské ódy" in code page 852.
    const std::string cp852 = "P\xfd\xa1li\xe7 \xa7lu\x9cou\x9fk\xec k\x85\xe5 \xa3p\xd8l "
                              "\xd4\xa0\x62\x65lsk\x82 \xa2\x64y";
    EXPECT_EQ(cp1250::toUtf8(cp1250::fromCp852(cp852)), "Příliš žluťoučký kůň úpěl ďábelské ódy");
    EXPECT_EQ(cp1250::fromCp852("\xc9\xcd\xbb"), "???"); // box drawing
}
