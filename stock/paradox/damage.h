#pragma once

// The reader's internal report of a damaged table: what is wrong, in Czech (UTF-8). The
// table turns it into a kobrenta::Error that names the table.

#include <stdexcept>
#include <string>

namespace kobrenta::paradox {

class Damage : public std::runtime_error {
public:
    explicit Damage(const std::string& detailUtf8)
        : std::runtime_error(detailUtf8) {}
};

} // namespace kobrenta::paradox
