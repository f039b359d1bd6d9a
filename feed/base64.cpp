#include "feed/base64.h"

#include <cstdint>

namespace kobrenta {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// The last group of one or two bytes, filled up with "=".
void appendTail(std::string_view tail, std::string& out) {
    std::uint32_t group = std::uint32_t{byteAt(tail, 0)} << 16;
    if (tail.size() == 2) {
        group |= std::uint32_t{byteAt(tail, 1)} << 8;
    }
    const std::size_t chars = tail.size() + 1;
    for (std::size_t i = 0; i < 4; ++i) {
        out += i < chars ? kAlphabet[(group >> (18 - 6 * i)) & 63] : '=';
    }
}

} // namespace

void appendBase64(std::string_view bytes, std::string& out) {
    const std::size_t whole = bytes.size() / 3 * 3;
    const std::size_t start = out.size();
    out.resize(start + whole / 3 * 4);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < whole; i += 3) {
        const std::uint32_t group = std::uint32_t{byteAt(bytes, i)} << 16 |
                                    std::uint32_t{byteAt(bytes, i + 1)} << 8 | byteAt(bytes, i + 2);
        *p++ = kAlphabet[group >> 18];
        *p++ = kAlphabet[(group >> 12) & 63];
        *p++ = kAlphabet[(group >> 6) & 63];
        *p++ = kAlphabet[group & 63];
    }
    if (whole < bytes.size()) {
        appendTail(bytes.substr(whole), out);
    }
}

void appendBase64Lines(std::string_view bytes, std::string& out) {
    while (!bytes.empty()) {
        const std::string_view line = bytes.substr(0, kBase64LineBytes);
        appendBase64(line, out);
        out += "\r\n";
        bytes.remove_prefix(line.size());
    }
}

std::string base64(std::string_view bytes) {
    std::string out;
    appendBase64(bytes, out);
    return out;
}

} // namespace kobrenta
