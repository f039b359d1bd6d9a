/*
 * Prints every Feedback message on standard error: texts arrive in windows-1250 and become UTF-8
 * only in write, after any open progress line has been ended.
 */
#include "app/consolefeedback.h"

#include "base/cp1250.h"

#include <cstdio>
#include <unistd.h>

namespace kobrenta {

ConsoleFeedback::ConsoleFeedback()
    : progress_(stderr, ::isatty(STDERR_FILENO) == 1) {}

// The alignment is ignored on the console, here and in warn.
void ConsoleFeedback::inform(const std::string& title, const std::string& text, TextAlign) {
    print(title, text);
}

void ConsoleFeedback::warn(const std::string& title, const std::string& text, TextAlign) {
    print(title, text);
}

bool ConsoleFeedback::askYesNo(const std::string& title, const std::string& text) {
    print(title, text);
    // Every plain yes/no question is answered Yes once it is printed.
    return true;
}

bool ConsoleFeedback::ask(const Question& question) {
    print(question.title, question.text);
    write(question.details);
    // A warning question gets Yes only under --force; any other question always gets Yes.
    return !question.warning || forced_;
}

void ConsoleFeedback::line(const std::string& text) {
    write(text + "\n");
}

void ConsoleFeedback::print(const std::string& title, const std::string& text) {
    write(title + "\n" + text + "\n");
}

void ConsoleFeedback::write(const std::string& cp1250Text) {
    // Empty text, such as a question without details, returns before endLine, so it does not break
    // a progress line that is showing.
    if (cp1250Text.empty()) {
        return;
    }
    progress_.endLine();
    std::fputs(cp1250::toUtf8(cp1250Text).c_str(), stderr);
}

} // namespace kobrenta
