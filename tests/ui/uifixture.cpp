/*
 * Implements the helpers shared by the window tests: a feedback recorder, a demo installation in a
 * scratch folder, and a starter for the main window. The recorder converts each windows-1250 title
 * and text to UTF-8 and appends it to messages, errors or confirmations, and tests read those
 * vectors after driving the window. Scripted confirm answers come from the front of the answers
 * deque. textOf looks for a label before a button, so if a label and a button share a name, the
 * label's text wins.
 */
#include "tests/ui/uifixture.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "installation/settings.h"
#include "tools/demo/installation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

namespace kobrenta::test {

// Every recorded string passes through here, so tests compare against UTF-8 literals even though
// the program holds its texts as windows-1250.
QString utf8(const std::string& cp1250Text) {
    return QString::fromStdString(cp1250::toUtf8(cp1250Text));
}

void RecordingFeedback::inform(const std::string& title, const std::string& text, TextAlign align) {
    messages.push_back({utf8(title), utf8(text), align == TextAlign::Right});
}

void RecordingFeedback::warn(const std::string& title, const std::string& text, TextAlign align) {
    messages.push_back({utf8(title), utf8(text), align == TextAlign::Right});
}

// The answer is No exactly when the question is flagged as a warning. The details are kept so
// tests can inspect the list shown beside the question.
bool RecordingFeedback::ask(const Question& question) {
    messages.push_back({utf8(question.title), utf8(question.text), false, utf8(question.details)});
    return !question.warning;
}

// Always answers Yes, and the recorded message has neither right alignment nor details.
bool RecordingFeedback::askYesNo(const std::string& title, const std::string& text) {
    messages.push_back({utf8(title), utf8(text)});
    return true;
}

void RecordingFeedback::reportError(const std::string& text) {
    errors.push_back(utf8(text));
}

// Answers are used front to back. For example, answers {false, true} makes the first confirm
// refuse, the second accept, and any later one accept once the deque is empty.
bool RecordingFeedback::confirm(const std::string& text) {
    confirmations.push_back(utf8(text));
    if (answers.empty()) {
        return true;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

DemoInstallation::DemoInstallation() {
    demo::createDemoInstallation(dir_.path() / "demo",
                                 QCoreApplication::applicationFilePath().toStdString());
}

// The "/" is appended so the folder string ends in a separator, as the window's constructor
// receives it.
std::string DemoInstallation::programDir() const {
    return fromFsPath(dir_.path() / "demo" / "PRG") + "/";
}

std::filesystem::path DemoInstallation::settingsFile() const {
    return dir_.path() / "demo" / "PRG" / kSettingsFileName;
}

void DemoInstallation::writeSettings(const std::string& limit) const {
    Settings settings = Settings::defaults();
    settings.selectionLimitText = limit;
    saveSettings(settingsFile(), settings);
}

// startRun is called right after construction, so the returned window has already loaded its
// settings and stock.
std::unique_ptr<MainWindow> startWindow(const DemoInstallation& demo, RecordingFeedback& feedback) {
    auto window = std::make_unique<MainWindow>(demo.programDir(), feedback);
    window->startRun();
    return window;
}

QString textOf(const QWidget& parent, const char* objectName) {
    const QString name = QString::fromLatin1(objectName);
    if (const auto* label = parent.findChild<QLabel*>(name)) {
        return label->text();
    }
    if (const auto* button = parent.findChild<QAbstractButton*>(name)) {
        return button->text();
    }
    // A missing control yields "(no name)" instead of a crash, so a failing QCOMPARE shows which
    // name was not found.
    return QStringLiteral("(no %1)").arg(name);
}

} // namespace kobrenta::test
