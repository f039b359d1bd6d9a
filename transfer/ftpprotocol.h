#pragma once

// The parts of the FTP control protocol that need no socket: assembling replies from the
// received bytes, reading the host setting, and the address arguments of PASV and PORT.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// Longest reply line the connection accepts, line end not counted.
inline constexpr std::size_t kMaxReplyLine = 16384;
// A reply may hold at most so many lines and so many bytes in all (line ends counted): a
// server that sends an endless multi-line reply must not take the machine's memory.
inline constexpr std::size_t kMaxReplyLines = 1000;
inline constexpr std::size_t kMaxReplyBytes = 1 << 20;

// A whole server reply: its three-digit code and every line as received (codes included).
struct FtpReply {
    int code = 0;
    std::vector<std::string> lines;

    // The lines joined by line feeds: the text an error shows.
    std::string text() const;
};

// Collects the bytes of the control connection and cuts them into replies. Lines end in
// CR LF (a bare LF is taken as well); a reply of several lines opens with "nnn-" and ends
// with the line that starts with the same code and a blank.
class FtpReplyReader {
public:
    void append(std::string_view bytes) { buffer_.append(bytes); }

    // The next complete reply, or nothing while more bytes are needed. Throws Error on a
    // line longer than kMaxReplyLine, on a reply longer than kMaxReplyLines or
    // kMaxReplyBytes, and on a line that cannot open a reply.
    std::optional<FtpReply> next();

    void clear();

private:
    std::optional<std::string> takeLine();
    bool addLine(std::string line);

    std::string buffer_;
    FtpReply pending_;
    std::size_t pendingBytes_ = 0;
};

// Host and port of a host setting.
struct HostAndPort {
    std::string host;
    std::uint16_t port = 21;
};

// Reads a host setting: a name or an IPv4 address, optionally followed by ":port"; a lone
// name means port 21. Blanks around the setting are ignored. Throws Error when the host is
// empty or the port is not a number from 1 to 65535.
HostAndPort parseHostSetting(std::string_view setting);

// The address and port a 227 reply names.
struct PassiveAddress {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
};

// Reads the first line of a 227 reply: the six numbers between "(" and ")", or after the
// last blank when there are no parentheses. Throws Error when they are not six numbers
// from 0 to 255.
PassiveAddress parsePassiveReply(const FtpReply& reply);

// The size a 213 reply to SIZE gives (RFC 3659: "213 <digits>"). Throws Error when its first
// line holds no such number.
std::int64_t parseSizeReply(const FtpReply& reply);

// The argument of PORT: "h1,h2,h3,h4,p1,p2".
std::string portArgument(const std::array<std::uint8_t, 4>& address, std::uint16_t port);

} // namespace kobrenta
