/*
 * Shifts every byte by the key's byte sum modulo 256, negated for Subtract. Key "AB" sums to 131,
 * so Add turns 200 into 75 and Subtract turns 75 back.
 */
#include "base/scramble.h"

#include <cstdint>

namespace kobrenta {

std::string scramble(std::string_view data, std::string_view key, ScrambleDirection direction) {
    std::uint8_t shift = 0;
    for (char k : key) {
        shift = static_cast<std::uint8_t>(shift + static_cast<std::uint8_t>(k));
    }
    if (direction == ScrambleDirection::Subtract) {
        shift = static_cast<std::uint8_t>(-shift);
    }
    std::string result(data);
    for (char& c : result) {
        c = static_cast<char>(static_cast<std::uint8_t>(c) + shift);
    }
    return result;
}

} // namespace kobrenta
