/*
 * Parses the FTP control protocol without touching a socket. FtpReplyReader keeps the received
 * bytes in a buffer, takeLine cuts off one line at each line feed and drops a trailing CR, and
 * addLine groups the lines into a pending reply that next hands out once its closing line has
 * arrived. The free functions read a host setting, the address of a 227 reply and the number of a
 * 213 reply, and build the argument of PORT. Each parsing failure throws Error with the offending
 * text.
 */
#include "transfer/ftpprotocol.h"

#include "base/cp1250.h"
#include "base/englishtexts.h"
#include "base/error.h"

#include <charconv>
#include <utility>

namespace kobrenta {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool startsWithCode(std::string_view line) {
    return line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
}

// "nnn", "nnn text": the last (or only) line of a reply.
bool isFinalLine(std::string_view line) {
    // "220" alone and "220 Ready" are final lines; "220-Welcome" is not, because its fourth
    // character is a hyphen.
    return startsWithCode(line) && (line.size() == 3 || line[3] == ' ');
}

// "nnn-text": the first line of a reply that goes on.
bool isOpeningOfMany(std::string_view line) {
    return startsWithCode(line) && line.size() > 3 && line[3] == '-';
}

// A whole number in [min, max], digits only.
std::optional<unsigned> parseNumber(std::string_view text, unsigned min, unsigned max) {
    unsigned value = 0;
    // from_chars takes no sign or leading blank, and the end check rejects trailing characters, so
    // "21x" and " 21" both fail; a value too large for unsigned gives an error code and fails too.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

// A file size: digits only, no sign, within 63 bits.
std::optional<std::int64_t> parseFileSize(std::string_view text) {
    std::int64_t size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    // from_chars for a signed type accepts a leading minus, so the first-digit test is what
    // rejects "-5"; a value above the int64 maximum gives an error code and fails.
    if (text.empty() || !isDigit(text.front()) || ec != std::errc() ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    return size;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // For "  ab " the first kept index is 2 and the last is 3, giving a length of 3 - 2 + 1 = 2,
    // so the result is "ab".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The six comma-separated numbers of a 227 reply line.
std::string_view passiveNumbers(std::string_view line) {
    const auto open = line.find('(');
    const auto close = line.find(')', open);
    // find(')', npos) returns npos, so a line without "(" also takes the fallback path after the
    // last blank.
    if (open != std::string_view::npos && close != std::string_view::npos) {
        return line.substr(open + 1, close - open - 1);
    }
    const auto blank = line.rfind(' ');
    return blank == std::string_view::npos ? line : line.substr(blank + 1);
}

std::vector<unsigned> parseByteList(std::string_view text) {
    std::vector<unsigned> values;
    // Using <= makes a trailing comma produce an empty last piece, which fails, so "1,2," gives no
    // numbers. A bad piece empties the whole result, and the caller's count of six then rejects
    // it.
    for (std::size_t start = 0; start <= text.size();) {
        auto comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        const auto value = parseNumber(trimmed(text.substr(start, comma - start)), 0, 255);
        if (!value) {
            return {};
        }
        values.push_back(*value);
        start = comma + 1;
    }
    return values;
}

} // namespace

std::string FtpReply::text() const {
    std::string text;
    for (const auto& line : lines) {
        // The first line always opens with a code and so is never empty, which means a line feed
        // goes only between lines.
        text += text.empty() ? "" : "\n";
        text += line;
    }
    return text;
}

std::optional<FtpReply> FtpReplyReader::next() {
    // Whole lines are taken until one completes a reply. Lines after that reply stay in buffer_
    // for the next call, and a half-built reply stays in pending_ across calls.
    while (auto line = takeLine()) {
        if (addLine(std::move(*line))) {
            pendingBytes_ = 0;
            // exchange hands out the finished reply and leaves an empty pending_, so the next line
            // starts a new reply.
            return std::exchange(pending_, {});
        }
    }
    return std::nullopt;
}

void FtpReplyReader::clear() {
    buffer_.clear();
    pending_ = {};
    pendingBytes_ = 0;
}

std::optional<std::string> FtpReplyReader::takeLine() {
    const auto end = buffer_.find('\n');
    const auto length = end == std::string::npos ? buffer_.size() : end;
    const bool carriageReturn = length > 0 && buffer_[length - 1] == '\r';
    // The length is checked before the test for a line end. An unterminated line that already
    // exceeds the limit therefore fails at once instead of growing the buffer without bound.
    if (length - (carriageReturn ? 1 : 0) > kMaxReplyLine) {
        throw Error(std::string(english::kMaxLineLengthExceeded));
    }
    if (end == std::string::npos) {
        return std::nullopt;
    }
    // The line end is counted as well, because kMaxReplyBytes includes line ends.
    pendingBytes_ += end + 1;
    std::string line = buffer_.substr(0, length - (carriageReturn ? 1 : 0));
    buffer_.erase(0, end + 1);
    return line;
}

// Adds a line to the reply being assembled; true when that reply is now complete.
bool FtpReplyReader::addLine(std::string line) {
    // This runs before the new line is stored. pendingBytes_ already includes that line, while the
    // line count does not, so the 1001st line is the one that fails.
    if (pending_.lines.size() >= kMaxReplyLines || pendingBytes_ > kMaxReplyBytes) {
        throw errorText("Odpověď serveru je příliš dlouhá.");
    }
    if (pending_.lines.empty()) {
        if (!isFinalLine(line) && !isOpeningOfMany(line)) {
            throw Error(cp1250::fromUtf8("Neplatná odpověď serveru: ") + line);
        }
        // stoi sees exactly three digits, which startsWithCode has checked, so it cannot throw.
        pending_.code = std::stoi(line.substr(0, 3));
        pending_.lines.push_back(std::move(line));
        return isFinalLine(pending_.lines.back());
    }
    // A final-looking line with another code stays inside the reply. After "220-", a line "230 hi"
    // is only text, and "220 end" closes the reply.
    const bool last = isFinalLine(line) && line.compare(0, 3, pending_.lines.front(), 0, 3) == 0;
    pending_.lines.push_back(std::move(line));
    return last;
}

HostAndPort parseHostSetting(std::string_view setting) {
    const std::string_view text = trimmed(setting);
    HostAndPort result{std::string(text), 21};
    const auto colon = text.find(':');
    // Only a single colon splits off a port. A text with two or more colons is kept whole as the
    // host, with port 21.
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
        const auto port = parseNumber(text.substr(colon + 1), 1, 65535);
        // An empty port, as in "host:", fails here. ":21" passes this check but leaves the host
        // empty, which throws below.
        if (!port) {
            throw Error(cp1250::fromUtf8("Neplatné číslo portu FTP serveru: ") + std::string(text));
        }
        result = {std::string(trimmed(text.substr(0, colon))), static_cast<std::uint16_t>(*port)};
    }
    if (result.host.empty()) {
        throw Error(cp1250::fromUtf8("Není zadán FTP server."));
    }
    return result;
}

PassiveAddress parsePassiveReply(const FtpReply& reply) {
    const std::string_view line = reply.lines.empty() ? std::string_view() : reply.lines.front();
    const auto numbers = parseByteList(passiveNumbers(line));
    if (numbers.size() != 6) {
        throw Error(cp1250::fromUtf8("Neplatná odpověď serveru na PASV: ") + std::string(line));
    }
    PassiveAddress result;
    for (std::size_t i = 0; i < 4; ++i) {
        result.address[i] = static_cast<std::uint8_t>(numbers[i]);
    }
    // For the numbers 19 and 137 the port is 19 * 256 + 137 = 5001; the largest possible result,
    // 255 * 256 + 255 = 65535, fits in 16 bits.
    result.port = static_cast<std::uint16_t>(numbers[4] * 256 + numbers[5]);
    return result;
}

std::int64_t parseSizeReply(const FtpReply& reply) {
    const std::string_view line = reply.lines.empty() ? std::string_view() : reply.lines.front();
    const std::optional<std::int64_t> size =
        line.starts_with("213 ") ? parseFileSize(trimmed(line.substr(4))) : std::nullopt;
    if (!size) {
        throw Error(cp1250::fromUtf8("Neplatná odpověď serveru na SIZE: ") + std::string(line));
    }
    return *size;
}

std::string portArgument(const std::array<std::uint8_t, 4>& address, std::uint16_t port) {
    std::string argument;
    for (const auto byte : address) {
        argument += std::to_string(byte) + ",";
    }
    return argument + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

} // namespace kobrenta
