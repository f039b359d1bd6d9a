#include "stock/paradox/bytes.h"

#include "stock/paradox/damage.h"

namespace kobrenta::paradox {
namespace {

void checkRange(std::string_view bytes, std::size_t at, std::size_t length) {
    if (at > bytes.size() || length > bytes.size() - at) {
        throw Damage("údaj přesahuje konec hlavičky nebo bloku");
    }
}

} // namespace

std::uint8_t byteAt(std::string_view bytes, std::size_t at) {
    checkRange(bytes, at, 1);
    return static_cast<std::uint8_t>(bytes[at]);
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
    checkRange(bytes, at, 2);
    return static_cast<std::uint16_t>(byteAt(bytes, at) | byteAt(bytes, at + 1) << 8);
}

std::uint32_t le32(std::string_view bytes, std::size_t at) {
    checkRange(bytes, at, 4);
    return le16(bytes, at) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

std::uint64_t be(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char c : bytes.substr(0, 8)) {
        value = value << 8 | static_cast<std::uint8_t>(c);
    }
    return value;
}

} // namespace kobrenta::paradox
