#include "installation/builtins.h"
#include "installation/servery.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

using namespace kobrenta;

namespace {

void expectAddresses(const ServerAddresses& found, const std::vector<std::string>& expected) {
    EXPECT_EQ(
        (std::vector<std::string>{found.adServerFtpHost, found.importHost, found.photoHostFtpHost,
                                  found.photoBaseUrl, found.credentialsUrl}),
        expected);
}

} // namespace

TEST(Servery, BuiltInValuesWithoutTheFile) {
    test::TempDir dir;
    expectAddresses(readServerAddresses(dir / "Servery.ini"),
                    {"ftp.kobrenta.cz", "www.kobrenta.cz", "ftp.vendrix.cz",
                     "http://foto.vendrix.cz/", "http://info.tebla.cz/config/Tebla.zip"});
}

// Keys as the Windows profile rules read them; an empty or missing key keeps the built-in
// value, and the photo base address always ends in "/".
TEST(Servery, KeysOverrideTheBuiltInValues) {
    test::TempDir dir;
    dir.write("Servery.ini",
              "[kobrenta]\r\n ftphost = 127.0.0.1:2121 \r\nImportHost=\r\n"
              "[Foto]\r\nFtpHost=127.0.0.1:2122\r\nBaseUrl=http://127.0.0.1:8080/f\r\n"
              "CredentialsUrl=http://127.0.0.1:8080/config/Tebla.zip\r\n");
    expectAddresses(readServerAddresses(dir / "Servery.ini"),
                    {"127.0.0.1:2121", "www.kobrenta.cz", "127.0.0.1:2122",
                     "http://127.0.0.1:8080/f/", "http://127.0.0.1:8080/config/Tebla.zip"});
}

// The credentials file's keys: four, three and five decimal digits.
TEST(Servery, CredentialsKeysAreDecimalDigits) {
    const auto digits = [](std::string_view key) {
        return key.find_first_not_of("0123456789") == std::string_view::npos ? key.size() : 0;
    };
    EXPECT_EQ(digits(builtin::kCredentialsHostKey), 4u);
    EXPECT_EQ(digits(builtin::kCredentialsUserKey), 3u);
    EXPECT_EQ(digits(builtin::kCredentialsPasswordKey), 5u);
}
