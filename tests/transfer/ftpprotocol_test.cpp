/*
 * Tests the FTP reply reader, the host-setting parser, the PASV and SIZE reply parsers and the
 * PORT argument builder. Reader tests push the same bytes through repliesOf in pieces of different
 * sizes, so a reply split at any byte must assemble the same way. Failures are compared by the
 * text errorOf returns, where "(no error)" stands for a call that returned normally. The reader's
 * limits (kMaxReplyLine per line, 1000 lines and 1 MiB per reply) are each probed exactly at the
 * edge and one step past it.
 */
#include "base/error.h"
#include "tests/support/testutil.h"
#include "transfer/ftpprotocol.h"

#include <gtest/gtest.h>

using namespace kobrenta;
using kobrenta::test::cp;
using kobrenta::test::errorOf;

namespace {

// Every reply the bytes make, fed to the reader in pieces of `piece` bytes.
std::vector<FtpReply> repliesOf(const std::string& bytes, std::size_t piece) {
    // One reader is shared by all the pieces, so a line cut off at the end of one append is
    // completed by the next.
    FtpReplyReader reader;
    std::vector<FtpReply> replies;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.append(std::string_view(bytes).substr(at, piece));
        // After each append every complete reply is drained; next() gives nothing while a reply is
        // still open, so the loop stops there and waits for more bytes.
        while (auto reply = reader.next()) {
            replies.push_back(*reply);
        }
    }
    return replies;
}

} // namespace

TEST(FtpReplyReader, AssemblesSingleAndMultiLineReplies) {
    // codes lists every reply in order, while lastReplyLines checks only the lines of the final
    // reply; a bare code such as "211" closes a multi-line reply just as "211 text" does.
    struct Case {
        std::string bytes;
        std::vector<int> codes;
        std::vector<std::string> lastReplyLines;
    } cases[] = {
        {"220 Ready\r\n", {220}, {"220 Ready"}},
        {"200\r\n", {200}, {"200"}},
        {"220 Ready\n331 Bare LF\n", {220, 331}, {"331 Bare LF"}},
        {"220-First\r\n220-Second\r\n220 Last\r\n", {220}, {"220-First", "220-Second", "220 Last"}},
        // Lines inside a multi-line reply that look like replies do not end it.
        {"230-Hello\r\n331 other code\r\n 230 indented\r\n230-dash\r\n230 done\r\n226 next\r\n",
         {230, 226},
         {"226 next"}},
        {"211-Status\r\n211\r\n", {211}, {"211-Status", "211"}},
    };
    for (const auto& c : cases) {
        // Piece 1 splits CR from LF and 7 cuts lines in the middle; the whole size feeds
        // everything at once, and substr clamps a piece that runs past the end.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.bytes.size()}) {
            const auto replies = repliesOf(c.bytes, piece);
            std::vector<int> codes;
            for (const auto& reply : replies) {
                codes.push_back(reply.code);
            }
            EXPECT_EQ(codes, c.codes) << c.bytes << " in pieces of " << piece;
            // Asserting here stops the back() call below from touching an empty vector.
            ASSERT_FALSE(replies.empty());
            EXPECT_EQ(replies.back().lines, c.lastReplyLines) << c.bytes;
        }
    }
}

TEST(FtpReplyReader, WaitsForTheEndOfAReply) {
    FtpReplyReader reader;
    reader.append("220-Welcome\r\n220 Rea");
    EXPECT_FALSE(reader.next());
    reader.append("dy\r\n");
    const auto reply = reader.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text(), "220-Welcome\n220 Ready");
}

TEST(FtpReplyReader, LongestLineIsAcceptedOneMoreIsNot) {
    // "220 " plus kMaxReplyLine - 4 x's makes a line of exactly kMaxReplyLine bytes before its CR
    // LF; the added 'y' makes it one byte over.
    const std::string longest = "220 " + std::string(kMaxReplyLine - 4, 'x');
    EXPECT_EQ(repliesOf(longest + "\r\n", 4096).size(), 1u);
    EXPECT_EQ(errorOf([&] { repliesOf(longest + "y\r\n", 4096); }), "Max line length exceeded.");
    // A line that never ends fails as soon as it is too long, not when it ends.
    EXPECT_EQ(errorOf([&] { repliesOf("220-" + std::string(20000, 'x'), 1024); }),
              "Max line length exceeded.");
}

namespace {

// A reply of `lines` lines, each `lineBytes` long with its CR LF.
std::string replyOf(std::size_t lines, std::size_t lineBytes) {
    // Six bytes are taken off for the four of "220-" or "220 " and the two of CR LF, so lineBytes
    // 7 gives "220-x\r\n".
    const std::string filler(lineBytes - 6, 'x');
    std::string bytes;
    for (std::size_t i = 1; i < lines; ++i) {
        bytes += "220-" + filler + "\r\n";
    }
    return bytes + "220 " + filler + "\r\n";
}

} // namespace

// An endless multi-line greeting must not take the machine's memory.
TEST(FtpReplyReader, AReplyOfMoreThan1000LinesOr1MBFails) {
    const std::string tooLong = cp("Odpověď serveru je příliš dlouhá.");
    const struct {
        std::size_t lines;
        std::size_t lineBytes;
        std::string error;
    } cases[] = {
        {1000, 7, "(no error)"},
        {1001, 7, tooLong},
        {64, 16384, "(no error)"}, // exactly 1 MiB, line ends counted
        {65, 16384, tooLong},
    };
    for (const auto& c : cases) {
        // The trailing "331 next" reply shows that the reader ends the long reply in the right
        // place, giving two replies when the limits are kept.
        const std::string bytes = replyOf(c.lines, c.lineBytes) + "331 next\r\n";
        // Pieces of 1000 bytes make the limit trip in the middle of input; the whole size hands it
        // over at once.
        for (const std::size_t piece : {std::size_t{1000}, bytes.size()}) {
            std::vector<FtpReply> replies;
            EXPECT_EQ(errorOf([&] { replies = repliesOf(bytes, piece); }), c.error)
                << c.lines << " lines of " << c.lineBytes << " bytes in pieces of " << piece;
            if (c.error == "(no error)") {
                // With 64 lines of 16384 bytes, the 64 × 16384 = 1,048,576 bytes are exactly 1
                // MiB, and that still passes.
                ASSERT_EQ(replies.size(), 2u);
                EXPECT_EQ(replies[0].lines.size(), c.lines);
            }
        }
    }
    // The limits count each reply on its own.
    EXPECT_EQ(repliesOf(replyOf(1000, 7) + replyOf(1000, 7), 4096).size(), 2u);
}

TEST(FtpReplyReader, RejectsALineThatCannotOpenAReply) {
    // Each case fails to open a reply in its own way: no code, a two-digit code, no space or dash
    // after the code, and an empty line.
    for (const std::string bytes : {"Hello\r\n", "22 x\r\n", "220x\r\n", "\r\n"}) {
        EXPECT_NE(errorOf([&] { repliesOf(bytes, bytes.size()); }), "(no error)") << bytes;
    }
}

TEST(FtpHostSetting, NameAddressAndPort) {
    struct Case {
        std::string setting;
        std::string host;
        std::uint16_t port;
    } cases[] = {
        {"ftp.kobrenta.cz", "ftp.kobrenta.cz", 21},
        {"ftp.kobrenta.cz:2121", "ftp.kobrenta.cz", 2121},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        {"  10.0.0.5  ", "10.0.0.5", 21},
        {"::1", "::1", 21},
    };
    for (const auto& c : cases) {
        // Without a port the default is 21, surrounding spaces are trimmed, and "::1" stays whole,
        // so an address with several colons is not split at a colon.
        const auto parsed = parseHostSetting(c.setting);
        EXPECT_EQ(parsed.host, c.host) << c.setting;
        EXPECT_EQ(parsed.port, c.port) << c.setting;
    }
    // The rejected inputs are an empty or blank setting, a missing, zero, over-range or
    // non-numeric port, and a missing host.
    for (const std::string bad : {"", "   ", "host:", "host:0", "host:65536", "host:21x", ":21"}) {
        EXPECT_NE(errorOf([&] { parseHostSetting(bad); }), "(no error)") << bad;
    }
}

TEST(FtpPassiveReply, AddressAndPortOfTheFirstLine) {
    struct Case {
        std::string line;
        std::array<std::uint8_t, 4> address;
        std::uint16_t port;
    } cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,4,1).", {127, 0, 0, 1}, 1025},
        {"227 Entering Passive Mode 192,168,1,20,255,255", {192, 168, 1, 20}, 65535},
        {"227 =(10, 0, 0, 7, 0, 21)", {10, 0, 0, 7}, 21},
    };
    for (const auto& c : cases) {
        // The second line holds other numbers, so only the first line is read; the port is p1 ×
        // 256 + p2, for example 4 × 256 + 1 = 1025.
        const auto parsed = parsePassiveReply({227, {c.line, "227 ignored (1,2,3,4,5,6)"}});
        EXPECT_EQ(parsed.address, c.address) << c.line;
        EXPECT_EQ(parsed.port, c.port) << c.line;
    }
    for (const std::string bad : {"227 Passive", "227 (1,2,3,4,5)", "227 (1,2,3,4,5,256)",
                                  "227 (1,2,3,4,5,6,7)", "227 (1,2,,4,5,6)", "227 (a,2,3,4,5,6)"}) {
        // The rejected cases are five numbers, a byte of 256, seven numbers, an empty field and a
        // letter.
        EXPECT_NE(errorOf([&] { parsePassiveReply({227, {bad}}); }), "(no error)") << bad;
    }
}

TEST(FtpSizeReply, TheSizeOfA213Reply) {
    const struct {
        std::string line;
        std::int64_t size; // -1: not a size
    } cases[] = {
        {"213 0", 0},
        {"213 3145745", 3145745},
        {"213  42 ", 42},
        {"213 9223372036854775807", 9223372036854775807},
        {"213 9223372036854775808", -1},
        {"213 -5", -1},
        {"213 +5", -1},
        {"213 12 kB", -1},
        {"213 ", -1},
        {"213", -1},
        {"213-42", -1},
    };
    for (const auto& c : cases) {
        const FtpReply reply{213, {c.line}};
        // A negative size in the table marks a line that must fail with the fixed prefix followed
        // by the whole line.
        if (c.size < 0) {
            EXPECT_EQ(errorOf([&] { parseSizeReply(reply); }),
                      cp("Neplatná odpověď serveru na SIZE: ") + c.line);
        } else {
            EXPECT_EQ(parseSizeReply(reply), c.size) << c.line;
        }
    }
}

TEST(FtpPortArgument, AddressAndPortAsSixNumbers) {
    // The port is split into high and low bytes: 1025 gives 4,1 and 65535 gives 255,255.
    EXPECT_EQ(portArgument({127, 0, 0, 1}, 1025), "127,0,0,1,4,1");
    EXPECT_EQ(portArgument({192, 168, 255, 0}, 65535), "192,168,255,0,255,255");
}
