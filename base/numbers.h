#pragma once

#include <optional>
#include <string_view>

namespace kobrenta {

// A whole number as the program reads one from a file or a field: optional leading blanks,
// an optional sign, decimal digits and nothing after them, within the range of int.
std::optional<int> parseWholeNumber(std::string_view text);

} // namespace kobrenta
