#pragma once

// The byte reads of the reader: base/bytes.h's, with a read that leaves a header or a block
// reported as Damage like every other damage of a table.

#include "base/bytes.h"

#include <cstdint>
#include <string_view>

namespace kobrenta::paradox {

std::uint8_t byteAt(std::string_view bytes, std::size_t at);
std::uint16_t le16(std::string_view bytes, std::size_t at);
std::uint32_t le32(std::string_view bytes, std::size_t at);

using kobrenta::be;

} // namespace kobrenta::paradox
