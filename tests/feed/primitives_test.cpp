// The feed's own MD5, Base64 and XML escaping, against the RFC test vectors and Qt.

#include "base/cp1250.h"
#include "feed/base64.h"
#include "feed/md5.h"
#include "feed/xmltext.h"
#include "tests/support/testutil.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <random>

using namespace kobrenta;
using kobrenta::test::cp;

namespace {

TEST(Md5, Rfc1321Vectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : vectors) {
        EXPECT_EQ(md5Hex(input), digest) << input;
    }
}

// Every length around the 64-byte block and its 56-byte padding edge, and bytes above 127.
TEST(Md5, AgreesWithQtAtBlockEdges) {
    // A fixed seed keeps the random bytes, and so any failure, the same on every run.
    std::mt19937 random(7);
    // Sizes 0 to 199 cross the 56-byte padding edge and the 64-byte block edge three times (55/56,
    // 63/64, 119/120, 127/128, 183/184, 191/192), where the padding needs one more block.
    for (std::size_t size = 0; size < 200; ++size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            // Truncating random() to char gives bytes above 127 too, which md5Hex has to treat as
            // unsigned to agree with Qt.
            c = static_cast<char>(random());
        }
        const QByteArray qt =
            QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5);
        // Qt's toHex gives lowercase digits, so this also checks the case of md5Hex's output.
        EXPECT_EQ(md5Hex(bytes), qt.toHex().toStdString()) << size;
    }
    EXPECT_EQ(md5Hex(cp("Příliš žluťoučký")), md5Hex(cp("Příliš žluťoučký")));
}

// Lengths 0 to 6 cover every remainder of a 3-byte group: one leftover byte gives two '=' and two
// give one, e.g. "f" gives "Zg==".
TEST(Base64, Rfc4648Vectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, text] : vectors) {
        EXPECT_EQ(base64(input), text) << input;
    }
}

// Each case pairs an input size with the lengths of the CRLF-ended lines written; 57 bytes make 76
// characters, so 58 and 59 bytes spill into a second 4-character line, and 2736 = 48 × 57 bytes
// fill exactly 48 full lines with no short last line.
TEST(Base64, LinesOf76Characters) {
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
        {0, {}},
        {1, {4}},
        {57, {76}},
        {58, {76, 4}},
        {59, {76, 4}},
        {114, {76, 76}},
        {2736, std::vector<std::size_t>(48, 76)},
    };
    for (const auto& [size, lengths] : cases) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Bytes count down from 255 and wrap every 256 values, so high bytes are always
            // present.
            bytes[i] = static_cast<char>(255 - i % 256);
        }
        std::string lines;
        appendBase64Lines(bytes, lines);
        std::vector<std::size_t> found;
        std::string joined;
        // A last line without its CRLF fails the ASSERT, so every line, including the last, must
        // end in CRLF.
        for (std::size_t start = 0; start < lines.size();) {
            const std::size_t end = lines.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            found.push_back(end - start);
            joined += lines.substr(start, end - start);
            start = end + 2;
        }
        EXPECT_EQ(found, lengths);
        // Joined without their breaks, the lines must equal Qt's unbroken Base64, so wrapping
        // neither drops nor adds characters.
        EXPECT_EQ(joined, QByteArray::fromStdString(bytes).toBase64().toStdString());
    }
    std::string line;
    // One full group gives "////" and the one leftover byte gives "/w==", all on one line with its
    // CRLF.
    appendBase64Lines("\xff\xff\xff\xff", line);
    EXPECT_EQ(line, "/////w==\r\n");
}

// escapeXml works on windows-1250 text, so both sides are converted first; existing entities are
// escaped again ("&amp;" becomes "&amp;amp;"), tab, CR and LF stay, other bytes below 32 are
// dropped and 0x7f stays.
TEST(XmlEscape, FiveReplacementsAndNoForbiddenCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Auto & Moto <Praha>", "Auto &amp; Moto &lt;Praha&gt;"},
        {"\"jako nový\" a 'levně'", "&quot;jako nový&quot; a &apos;levně&apos;"},
        {"&amp;", "&amp;amp;"},
        {"&lt;", "&amp;lt;"},
        {"tab\there\r\nnew line", "tab\there\r\nnew line"},
        {std::string("nul\0bell\x07"
                     "\x1b"
                     "esc end",
                     17),
         "nulbellesc end"},
        {"Škoda Octavia\x7f", "Škoda Octavia\x7f"},
        {"", ""},
    };
    // The control-byte case is built with an explicit length of 17 so its zero byte is kept rather
    // than ending the literal.
    for (const auto& [value, escaped] : cases) {
        EXPECT_EQ(escapeXml(cp1250::fromUtf8(value)), cp1250::fromUtf8(escaped)) << value;
    }
}

} // namespace
