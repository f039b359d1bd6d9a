#include "app/consolefeedback.h"

#include "base/cp1250.h"

#include <cstdio>

namespace kobrenta {

void ConsoleFeedback::inform(const std::string& title, const std::string& text) {
    print(title, text);
}

void ConsoleFeedback::warn(const std::string& title, const std::string& text) {
    print(title, text);
}

bool ConsoleFeedback::askYesNo(const std::string& title, const std::string& text) {
    print(title, text);
    return true;
}

void ConsoleFeedback::line(const std::string& text) {
    std::fprintf(stderr, "%s\n", cp1250::toUtf8(text).c_str());
}

void ConsoleFeedback::print(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", cp1250::toUtf8(title).c_str(), cp1250::toUtf8(text).c_str());
}

} // namespace kobrenta
