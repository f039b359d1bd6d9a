#pragma once

// The program's reversible byte shift that keeps passwords out of plain sight. Every byte of
// the data moves by the byte sum of the key, modulo 256: up when adding, down when
// subtracting. An obfuscation, not a cipher.

#include <string>
#include <string_view>

namespace kobrenta {

enum class ScrambleDirection { Add, Subtract };

std::string scramble(std::string_view data, std::string_view key, ScrambleDirection direction);

} // namespace kobrenta
