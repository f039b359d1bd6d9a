#pragma once

// Numbers out of the bytes of a file: the zip archive's records, the Paradox tables' headers
// and blocks. Every read is checked against the end of the bytes; one that would leave them
// throws ByteRangeError, which each reader turns into its own report of a damaged file.

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace kobrenta {

class ByteRangeError : public std::out_of_range {
public:
    ByteRangeError()
        : std::out_of_range("read past the end of the bytes") {}
};

std::uint8_t byteAt(std::string_view bytes, std::size_t at);
// Little endian.
std::uint16_t le16(std::string_view bytes, std::size_t at);
std::uint32_t le32(std::string_view bytes, std::size_t at);

// The bytes as one big-endian number; only the first 8 count.
std::uint64_t be(std::string_view bytes);

} // namespace kobrenta
