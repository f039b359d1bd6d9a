#include "stock/paradox/bytes.h"

#include "stock/paradox/damage.h"

namespace kobrenta::paradox {
namespace {

template <typename Read> auto asDamage(const Read& read) {
    try {
        return read();
    } catch (const ByteRangeError&) {
        throw Damage("údaj přesahuje konec hlavičky nebo bloku");
    }
}

} // namespace

std::uint8_t byteAt(std::string_view bytes, std::size_t at) {
    return asDamage([&] { return kobrenta::byteAt(bytes, at); });
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
    return asDamage([&] { return kobrenta::le16(bytes, at); });
}

std::uint32_t le32(std::string_view bytes, std::size_t at) {
    return asDamage([&] { return kobrenta::le32(bytes, at); });
}

} // namespace kobrenta::paradox
