#pragma once

// Base64 (RFC 2045 alphabet, "=" padding) for the photos the feed embeds, in lines of 76
// characters: 57 bytes a line.

#include <cstddef>
#include <string>
#include <string_view>

namespace kobrenta {

inline constexpr std::size_t kBase64LineBytes = 57;
inline constexpr std::size_t kBase64LineChars = 76;

// Appends the Base64 text of `bytes` to `out`, without line breaks.
void appendBase64(std::string_view bytes, std::string& out);

// Appends the Base64 lines of `bytes` to `out`, each line followed by CR LF: one line for each
// 57 bytes, then a shorter last line for the rest.
void appendBase64Lines(std::string_view bytes, std::string& out);

std::string base64(std::string_view bytes);

} // namespace kobrenta
