/*
 * Parses one int and accepts a leading "+" by skipping it, since std::from_chars takes only "-".
 * So "  +42" gives 42, while "+-5", trailing blanks, and empty or blank text give nothing.
 */
#include "base/numbers.h"

#include <charconv>

namespace kobrenta {

std::optional<int> parseWholeNumber(std::string_view text) {
    std::size_t pos = text.find_first_not_of(' ');
    pos = pos == std::string_view::npos ? text.size() : pos;
    if (pos + 1 < text.size() && text[pos] == '+' && text[pos + 1] != '-') {
        ++pos;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

} // namespace kobrenta
