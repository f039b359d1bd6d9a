#pragma once

// Reading numbers out of the bytes of a table file. Header and block fields are little
// endian; every access is checked against the end of the bytes (Damage when it leaves them).

#include <cstdint>
#include <string_view>

namespace kobrenta::paradox {

std::uint8_t byteAt(std::string_view bytes, std::size_t at);
std::uint16_t le16(std::string_view bytes, std::size_t at);
std::uint32_t le32(std::string_view bytes, std::size_t at);

// The bytes as one big-endian number (at most 8 bytes), as record values are stored.
std::uint64_t be(std::string_view bytes);

} // namespace kobrenta::paradox
