#pragma once

// The reader's internal reports of a table it cannot read, in Czech (UTF-8): Damage for a
// damaged file, Unsupported for a sound one the reader does not handle (password, index
// file). The table turns them into a kobrenta::Error that names the table.

#include <stdexcept>
#include <string>

namespace kobrenta::paradox {

class Damage : public std::runtime_error {
public:
    explicit Damage(const std::string& detailUtf8)
        : std::runtime_error(detailUtf8) {}
};

class Unsupported : public std::runtime_error {
public:
    explicit Unsupported(const std::string& detailUtf8)
        : std::runtime_error(detailUtf8) {}
};

} // namespace kobrenta::paradox
