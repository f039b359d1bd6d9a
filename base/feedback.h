#pragma once

// What the core needs from whoever runs it: messages, questions, the wait cursor and, as an
// Idle, a chance to keep the window alive during long waits and to hear STOP. The window
// implements it with message boxes, the batch mode prints the texts and answers Yes, the
// tests record what they get. Texts are windows-1250, like every text of the core.

#include "base/idle.h"

#include <string>

namespace kobrenta {

// Message boxes show their text aligned left, some of them right.
enum class TextAlign { Left, Right };

// A question with more to it than askYesNo: a longer list behind the message box's details,
// and the warning form (exclamation icon, No as the default button) of a question whose
// careless Yes would do harm. The batch mode answers the warning form only when told to.
struct Question {
    std::string title;
    std::string text;
    std::string details;
    bool warning = false;
};

class Feedback : public Idle {
public:
    virtual ~Feedback() = default;

    virtual void inform(const std::string& title, const std::string& text,
                        TextAlign align = TextAlign::Left) = 0;
    virtual void warn(const std::string& title, const std::string& text,
                      TextAlign align = TextAlign::Left) = 0;
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    virtual bool ask(const Question& question) = 0;
    virtual void setBusy(bool busy) = 0;
};

// The wait cursor for a scope, however the scope is left.
class BusyCursor {
public:
    explicit BusyCursor(Feedback& feedback)
        : feedback_(feedback) {
        feedback_.setBusy(true);
    }
    ~BusyCursor() { feedback_.setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Feedback& feedback_;
};

} // namespace kobrenta
