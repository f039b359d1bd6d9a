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

namespace {

// Writes the Base64 characters of the whole groups of `bytes` at `p`; returns where they end.
char* encodeGroups(std::string_view bytes, char* p) {
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{byteAt(bytes, i)} << 16 |
                                    std::uint32_t{byteAt(bytes, i + 1)} << 8 | byteAt(bytes, i + 2);
        *p++ = kAlphabet[group >> 18];
        *p++ = kAlphabet[(group >> 12) & 63];
        *p++ = kAlphabet[(group >> 6) & 63];
        *p++ = kAlphabet[group & 63];
    }
    return p;
}

} // namespace

void appendBase64(std::string_view bytes, std::string& out) {
    const std::size_t whole = bytes.size() / 3 * 3;
    const std::size_t start = out.size();
    out.resize(start + whole / 3 * 4);
    encodeGroups(bytes.substr(0, whole), out.data() + start);
    if (whole < bytes.size()) {
        appendTail(bytes.substr(whole), out);
    }
}

// The whole lines are made in place, in one piece of the string: the embedded photos of a
// feed are hundreds of megabytes of them.
void appendBase64Lines(std::string_view bytes, std::string& out) {
    const std::size_t lines = bytes.size() / kBase64LineBytes;
    const std::size_t start = out.size();
    out.resize(start + lines * (kBase64LineChars + 2));
    char* p = out.data() + start;
    for (std::size_t line = 0; line < lines; ++line) {
        p = encodeGroups(bytes.substr(line * kBase64LineBytes, kBase64LineBytes), p);
        *p++ = '\r';
        *p++ = '\n';
    }
    const std::string_view rest = bytes.substr(lines * kBase64LineBytes);
    if (!rest.empty()) {
        appendBase64(rest, out);
        out += "\r\n";
    }
}

std::string base64(std::string_view bytes) {
    std::string out;
    appendBase64(bytes, out);
    return out;
}

} // namespace kobrenta
