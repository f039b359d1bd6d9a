#pragma once

// How the window talks to the user: the core's Feedback (messages, questions, the wait
// cursor, the idle hook) plus what only the window asks: the general error report and the
// OK/Cancel question before a vehicle is deleted. MessageBoxes shows them as message boxes;
// the tests answer them with a recorder of their own.

#include "base/feedback.h"
#include "workflow/errorboundary.h"

#include <string>

class QCoreApplication;
class QWidget;

namespace kobrenta {

class WindowFeedback : public Feedback {
public:
    // The general error report: the error's own text, windows-1250.
    virtual void reportError(const std::string& text) = 0;
    // A question answered with OK (true) or Cancel.
    virtual bool confirm(const std::string& text) = 0;
};

class MessageBoxes : public WindowFeedback {
public:
    // Boxes are centred on `owner` once it is set.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void inform(const std::string& title, const std::string& text,
                TextAlign align = TextAlign::Left) override;
    void warn(const std::string& title, const std::string& text,
              TextAlign align = TextAlign::Left) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool ask(const Question& question) override;
    void setBusy(bool busy) override;
    void idle() override;
    // True once STOP (or the packing dialog's Cancel) was pressed since the running
    // operation began; the window sets and clears it.
    bool stopRequested() override { return stopRequested_; }
    void setStopRequested(bool requested) { stopRequested_ = requested; }
    void reportError(const std::string& text) override;
    bool confirm(const std::string& text) override;

private:
    QWidget* owner_ = nullptr;
    int busy_ = 0;
    bool stopRequested_ = false;
};

// The general error report of `feedback`, for the error boundary.
ErrorReport errorReportOf(WindowFeedback& feedback);

// Loads Qt's own Czech texts (Debian's qt6-translations-l10n) into `app`, whatever the
// locale, since every text of the program is Czech: the standard buttons of the message boxes
// read "Ano", "Ne", "Zrušit", the edit boxes' menus Czech. Captions the program sets itself are
// not translated. False, and Qt's texts stay English, when the translation is not installed.
bool installQtCzech(QCoreApplication& app);

// The question before a vehicle is deleted (the navigator's own words).
inline constexpr const char* kDeleteQuestion = "Delete record?";

} // namespace kobrenta
