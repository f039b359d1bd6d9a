#pragma once

#include <stdexcept>
#include <string>

namespace kobrenta {

// The one exception type of the program. Its text is what the general error report shows;
// like every text of the core it is held in windows-1250 (the window and the batch mode
// convert it when they show it).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text)
        : std::runtime_error(text) {}
};

} // namespace kobrenta
