#pragma once

// MD5 message digest (RFC 1321): the feed carries the dealer's password only as its digest.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kobrenta {

class Md5 {
public:
    Md5();
    void update(std::string_view bytes);
    std::array<std::uint8_t, 16> finish();

private:
    void block(const std::uint8_t* data);

    std::array<std::uint32_t, 4> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::uint64_t length_ = 0;
};

// The digest of `bytes` as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

} // namespace kobrenta
