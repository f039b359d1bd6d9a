#pragma once

#include "app/consoleprogress.h"
#include "base/feedback.h"

namespace kobrenta {

// Feedback without a window: prints each message's title and text on standard error (UTF-8)
// and answers every question Yes, except a warning question (one whose Yes would do harm),
// which it answers Yes only when forced (--force). The batch mode and the tools use it; nobody
// there can press STOP.
class ConsoleFeedback : public Feedback {
public:
    ConsoleFeedback();

    void inform(const std::string& title, const std::string& text,
                TextAlign align = TextAlign::Left) override;
    void warn(const std::string& title, const std::string& text,
              TextAlign align = TextAlign::Left) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool ask(const Question& question) override;
    void setBusy(bool) override {}
    void idle() override {}
    bool stopRequested() override { return false; }

    // A line of its own, such as a count the window would show in a label.
    void line(const std::string& text);
    void setForced(bool forced) { forced_ = forced; }

    // The upload's progress line on the same standard error: every message ends it first, so
    // that no message is glued to its end.
    ConsoleProgress& progress() { return progress_; }

private:
    void print(const std::string& title, const std::string& text);
    void write(const std::string& cp1250Text);

    ConsoleProgress progress_;
    bool forced_ = false;
};

} // namespace kobrenta
