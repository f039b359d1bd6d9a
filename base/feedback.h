#pragma once

// What the core needs from whoever runs it: messages, questions, the wait cursor and, as an
// Idle, a chance to keep the window alive during long waits and to hear STOP. The window
// implements it with message boxes, the batch mode prints the texts and answers Yes, the
// tests record what they get. Texts are windows-1250, like every text of the core.

#include "base/idle.h"

#include <string>

namespace kobrenta {

class Feedback : public Idle {
public:
    virtual ~Feedback() = default;

    virtual void inform(const std::string& title, const std::string& text) = 0;
    virtual void warn(const std::string& title, const std::string& text) = 0;
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    virtual void setBusy(bool busy) = 0;
};

} // namespace kobrenta
