// The send from the window, measured; driven by window_send.sh. Run offscreen.
//
//   window_send_bench upload HOST:PORT FILE
//       uploads FILE as the window does (events processed after every block and every 10 ms
//       wait, the progress panel of a shown main window updated) and prints the seconds
//   window_send_bench stop HOST:PORT PROGRAM-DIR
//       runs the window's upload step on PROGRAM-DIR/prg.ddd, presses STOP once 4 MB have
//       gone and prints the milliseconds from the press to the failure message
//   window_send_bench start PROGRAM-DIR LAUNCH-NS [eager]
//       opens the main window as the program does and prints the milliseconds from LAUNCH-NS
//       (CLOCK_REALTIME when the shell started it) to its first paint and the resident memory
//       then in kB, and how much of it the web engine's libraries take; "eager" creates the result
//       page's browser at start, for comparison

#include "transfer/ftpconnection.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"
#include "ui/progresspanel.h"
#include "ui/resultpage.h"
#include "ui/windowsend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace kobrenta;

// The window's feedback without boxes: events processed in every wait, a hook there, and the
// time of the first warning.
class BenchFeedback : public WindowFeedback {
public:
    void inform(const std::string&, const std::string&, TextAlign) override {}
    void warn(const std::string&, const std::string&, TextAlign) override {
        if (!warned) {
            warned = std::chrono::steady_clock::now();
        }
    }
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    bool ask(const Question&) override { return true; }
    void setBusy(bool) override {}
    void idle() override {
        QApplication::processEvents();
        if (onIdle) {
            onIdle();
        }
    }
    bool stopRequested() override { return false; }
    void reportError(const std::string& text) override {
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
    bool confirm(const std::string&) override { return true; }

    std::function<void()> onIdle;
    std::optional<std::chrono::steady_clock::time_point> warned;
};

struct WindowIdle : Idle {
    explicit WindowIdle(Feedback& feedback)
        : feedback_(feedback) {}
    void idle() override { feedback_.idle(); }
    bool stopRequested() override { return false; }
    Feedback& feedback_;
};

FtpLogin loginTo(const char* host) {
    return {host, "dealer", "secret", true};
}

int upload(const char* host, const char* file) {
    BenchFeedback feedback;
    MainWindow window("/nonexistent/", feedback);
    window.show();
    // The window's own panel, fed by a connection of the bench's.
    ProgressPanel& progress = *window.findChild<ProgressPanel*>(QStringLiteral("Panel1"));
    WindowIdle idle(feedback);
    FtpConnection connection;
    connection.setIdle(&idle);
    connection.setObserver(&progress);
    // The window's own start (a failing start sequence here) is over before the clock runs.
    for (int turn = 0; turn < 10; ++turn) {
        QApplication::processEvents();
    }
    const auto start = std::chrono::steady_clock::now();
    connection.connect(loginTo(host));
    progress.begin();
    connection.store(file, "window.zip");
    progress.end();
    connection.disconnect();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", seconds.count());
    return 0;
}

int stop(const char* host, const std::string& programDir) {
    BenchFeedback feedback;
    MainWindow window(programDir, feedback);
    window.show();
    auto* panel = window.findChild<QWidget*>(QStringLiteral("Panel1"));
    auto* moved = panel->findChild<QLabel*>(QStringLiteral("LabelPreneseno"));
    auto* stopButton = panel->findChild<QAbstractButton*>(QStringLiteral("BitBtnStop"));
    std::optional<std::chrono::steady_clock::time_point> pressed;
    feedback.onIdle = [&] {
        if (!pressed && !panel->isHidden() && moved->text().endsWith(QStringLiteral(" kB")) &&
            moved->text().section(' ', 0, 0).toDouble() >= 4096) {
            pressed = std::chrono::steady_clock::now();
            stopButton->click();
        }
    };
    SendSettings settings{loginTo(host),        "bench", "127.0.0.1:9", programDir,
                          programDir + "data/", '.'};
    window.windowSend().upload(settings);
    if (!pressed || !feedback.warned) {
        std::fprintf(stderr, "the upload was not stopped\n");
        return 1;
    }
    const std::chrono::duration<double, std::milli> ms = *feedback.warned - *pressed;
    std::printf("%.2f\n", ms.count());
    return 0;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The part of the resident memory that the web engine's libraries take, in kB: what linking
// them costs a run that never opens the result page.
long webEngineKb() {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool engine = false;
    long total = 0;
    while (std::getline(maps, line)) {
        // A mapping's header line begins with its address range, "start-end perms ...".
        const auto dash = line.find('-');
        if (dash != std::string::npos && dash < line.find(' ')) {
            engine = line.find("WebEngine") != std::string::npos;
        } else if (engine && line.rfind("Rss:", 0) == 0) {
            total += std::stol(line.substr(4));
        }
    }
    return total;
}

// Reports at the end of the first paint of the window.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long launchNs)
        : launchNs_(launchNs) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QMetaObject::invokeMethod(
                this, [this] { report(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(object, event);
    }

private:
    void report() {
        const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        std::printf("%.1f %ld %ld\n", static_cast<double>(now - launchNs_) / 1e6, residentKb(),
                    webEngineKb());
        std::fflush(stdout);
        std::_Exit(0);
    }
    long long launchNs_;
    bool done_ = false;
};

int start(int argc, char** argv) {
    prepareWebEngine();
    QApplication app(argc, argv);
    MessageBoxes boxes;
    MainWindow window(argv[2], boxes);
    boxes.setOwner(&window);
    if (argc > 4 && std::string(argv[4]) == "eager") {
        auto* browser = new QWebEngineView(window.findChild<QWidget*>(QStringLiteral("Panel2")));
        browser->setUrl(QUrl(QStringLiteral("about:blank")));
    }
    FirstPaint paint(std::stoll(argv[3]));
    window.installEventFilter(&paint);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start" && argc >= 4) {
        return start(argc, argv);
    }
    if ((mode == "upload" || mode == "stop") && argc >= 4) {
        QApplication app(argc, argv);
        try {
            return mode == "upload" ? upload(argv[2], argv[3]) : stop(argv[2], argv[3]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "usage: see the head of window_send_bench.cpp\n");
    return 2;
}
