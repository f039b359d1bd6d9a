#include "base/scramble.h"
#include "installation/builtins.h"

#include <gtest/gtest.h>

using namespace kobrenta;

namespace {

bool hasLineBreakOrZero(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

// The built-in passwords are written as lines of text files and typed into FTP commands:
// neither their plain nor their scrambled forms may hold a line break or a zero byte.
TEST(Builtins, ValuesStayOnOneLine) {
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

// The executable hides the passwords (tests/app checks that it holds no plain copy); the
// values stay those that installations and the ad server's accounts know.
TEST(Builtins, HiddenPasswordsKeepTheirValues) {
    EXPECT_EQ(builtin::fixedFtpPassword(), "Kb7-rEnt9x");
    EXPECT_EQ(builtin::defaultFtpPassword(), "vz8Qm2pL4x");
}
