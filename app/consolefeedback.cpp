#include "app/consolefeedback.h"

#include "base/cp1250.h"

#include <cstdio>

namespace kobrenta {

void ConsoleFeedback::inform(const std::string& title, const std::string& text, TextAlign) {
    print(title, text);
}

void ConsoleFeedback::warn(const std::string& title, const std::string& text, TextAlign) {
    print(title, text);
}

bool ConsoleFeedback::askYesNo(const std::string& title, const std::string& text) {
    print(title, text);
    return true;
}

bool ConsoleFeedback::ask(const Question& question) {
    print(question.title, question.text);
    if (!question.details.empty()) {
        std::fprintf(stderr, "%s", cp1250::toUtf8(question.details).c_str());
    }
    return !question.warning || forced_;
}

void ConsoleFeedback::line(const std::string& text) {
    std::fprintf(stderr, "%s\n", cp1250::toUtf8(text).c_str());
}

void ConsoleFeedback::print(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", cp1250::toUtf8(title).c_str(), cp1250::toUtf8(text).c_str());
}

} // namespace kobrenta
