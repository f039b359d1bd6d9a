#pragma once

// What the window tests share: a demo installation in a scratch folder, a feedback that
// records every message and answers questions as told, and a started main window.

#include "tests/support/tempdir.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"

#include <QString>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kobrenta::test {

// Every message as the user would read it (UTF-8), and scripted answers.
class RecordingFeedback : public WindowFeedback {
public:
    struct Message {
        QString title;
        QString text;
        bool rightAligned = false;
        QString details = {};
    };

    void inform(const std::string& title, const std::string& text,
                TextAlign align = TextAlign::Left) override;
    void warn(const std::string& title, const std::string& text,
              TextAlign align = TextAlign::Left) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    // A warning question is answered No, as a careful dealer would; any other Yes.
    bool ask(const Question& question) override;
    void setBusy(bool) override {}
    void idle() override {}
    bool stopRequested() override { return false; }
    void reportError(const std::string& text) override;
    bool confirm(const std::string& text) override;

    std::vector<Message> messages;
    std::vector<QString> errors;
    std::vector<QString> confirmations;
    // Answers of confirm(), first to last; OK when none is left.
    std::deque<bool> answers;
};

// The demo installation: the program folder PRG/ with its settings, two stock databases
// with photos, the export table's folder.
class DemoInstallation {
public:
    DemoInstallation();
    // The program folder as the program holds it: windows-1250, ending in "/".
    std::string programDir() const;
    std::filesystem::path settingsFile() const;
    // Writes Kobrenta.ddd with the built-in values and `limit` as line 3.
    void writeSettings(const std::string& limit) const;
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

// A main window on the installation, started as on its first showing.
std::unique_ptr<MainWindow> startWindow(const DemoInstallation& demo, RecordingFeedback& feedback);

// The text of a child label or button by its object name.
QString textOf(const QWidget& parent, const char* objectName);

QString utf8(const std::string& cp1250Text);

} // namespace kobrenta::test
