// kobrenta-pictures OUTDIR: builds a demo installation in a scratch folder, starts the main
// window on it as the dealer's program would, marks a few vehicles and writes PNG pictures of
// the three pages and of the photo dialog into OUTDIR; then sends the marked vehicles to the
// stand-in ad server on 127.0.0.1 (slowed down) and pictures the progress panel during the
// upload and the result page with the server's answer. Meant to run offscreen
// (QT_QPA_PLATFORM=offscreen); messages the window would show are printed instead.

#include "base/cp1250.h"
#include "base/paths.h"
#include "tools/demo/installation.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"
#include "ui/photodialog.h"
#include "ui/resultpage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

using namespace kobrenta;

// Prints what a message box would show; answers every question with yes.
class PrintedFeedback : public WindowFeedback {
public:
    void inform(const std::string& title, const std::string& text, TextAlign) override {
        print(title, text);
    }
    void warn(const std::string& title, const std::string& text, TextAlign) override {
        print(title, text);
    }
    bool ask(const Question& question) override { return askYesNo(question.title, question.text); }
    bool askYesNo(const std::string& title, const std::string& text) override {
        print(title, text);
        return true;
    }
    void setBusy(bool) override {}
    // The window's events run during the waits of a send, as with the real message boxes.
    void idle() override {
        QApplication::processEvents();
        if (onIdle) {
            onIdle();
        }
    }
    bool stopRequested() override { return false; }
    void reportError(const std::string& text) override { print("error", text); }
    bool confirm(const std::string& text) override {
        print("question", text);
        return true;
    }

    std::function<void()> onIdle;

private:
    static void print(const std::string& title, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", cp1250::toUtf8(title).c_str(),
                     cp1250::toUtf8(text).c_str());
    }
};

bool save(QWidget& widget, const QString& file) {
    const bool saved = widget.grab().save(file, "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

void markSome(MainWindow& window) {
    auto* mark = window.findChild<QPushButton*>(QStringLiteral("Button7"));
    for (std::size_t row : {0, 2, 3, 6}) {
        window.query()->moveTo(row);
        mark->click();
    }
    window.query()->moveTo(2);
}

bool savePages(MainWindow& window, const QDir& out) {
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const char* names[] = {"window-vehicles.png", "window-settings.png", "window-progress.png"};
    bool ok = true;
    for (int page = 0; page < 3; ++page) {
        pages->setCurrentIndex(page);
        ok = save(window, out.filePath(QString::fromLatin1(names[page]))) && ok;
    }
    pages->setCurrentIndex(0);
    return ok;
}

bool savePhotoDialog(MainWindow& window, const QDir& out) {
    bool ok = false;
    PhotoDialog& dialog = window.photoDialog();
    QTimer::singleShot(0, &dialog, [&] {
        ok = save(dialog, out.filePath(QStringLiteral("photo-dialog.png")));
        dialog.close();
    });
    dialog.openFor(*window.query());
    return ok;
}

// The stand-in ad server on ports the system chooses, the upload slowed so that the progress
// panel can be pictured; the demo's addresses are pointed at it.
class StandIn {
public:
    explicit StandIn(const std::filesystem::path& demo) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(KOBRENTA_STANDIN_SCRIPT),
                        QString::fromStdString((demo / "adserver").string()),
                        QStringLiteral("--ftp-port"), QStringLiteral("0"),
                        QStringLiteral("--http-port"), QStringLiteral("0"),
                        QStringLiteral("--throttle"), QStringLiteral("4096"),
                        QStringLiteral("--small-window")});
        while (!process_.canReadLine() && process_.waitForReadyRead(10'000)) {
        }
        const QStringList ready = QString::fromLatin1(process_.readLine()).trimmed().split(' ');
        if (ready.size() == 4) {
            ftp_ = "127.0.0.1:" + ready[1].toStdString();
            http_ = "127.0.0.1:" + ready[3].toStdString();
        }
        demo::pointAtServers(demo, ftp_, http_);
    }
    ~StandIn() {
        process_.kill();
        process_.waitForFinished();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    bool running() const { return !ftp_.empty(); }
    const std::string& ftpHost() const { return ftp_; }

private:
    QProcess process_;
    std::string ftp_;
    std::string http_;
};

// Processes events until `done` or until 60 s have passed.
bool waitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

// A send of the marked vehicles: the vehicle page once the upload is under way, the result
// page once the answer has loaded.
bool saveSend(MainWindow& window, PrintedFeedback& feedback, const std::string& ftpHost,
              const QDir& out) {
    window.findChild<QLineEdit*>(QStringLiteral("KEdit_FTPserver"))
        ->setText(QString::fromStdString(ftpHost));
    auto* panel = window.findChild<QWidget*>(QStringLiteral("Panel1"));
    auto* moved = panel->findChild<QLabel*>(QStringLiteral("LabelPreneseno"));
    bool upload = false;
    feedback.onIdle = [&] {
        if (!upload && !panel->isHidden() && moved->text().section(' ', 0, 0).toDouble() >= 10) {
            upload = save(window, out.filePath(QStringLiteral("window-upload.png")));
        }
    };
    window.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
    feedback.onIdle = nullptr;
    auto* close = window.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    if (!waitFor([close] { return close->isEnabled(); })) {
        return false;
    }
    // The page has loaded; give the browser a moment to draw it.
    QDeadlineTimer settle(1500);
    while (!settle.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return save(window, out.filePath(QStringLiteral("window-result.png"))) && upload;
}

} // namespace

int main(int argc, char* argv[]) {
    prepareWebEngine();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kobrenta-pictures OUTDIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch;
    if (!out.mkpath(QStringLiteral(".")) || !scratch.isValid()) {
        std::fprintf(stderr, "kobrenta-pictures: cannot create the folders\n");
        return 1;
    }
    const std::filesystem::path demo = scratch.filePath(QStringLiteral("demo")).toStdString();
    demo::createDemoInstallation(demo, QCoreApplication::applicationFilePath().toStdString());
    StandIn server(demo);
    if (!server.running()) {
        std::fprintf(stderr, "kobrenta-pictures: the stand-in ad server did not start\n");
        return 1;
    }
    PrintedFeedback feedback;
    MainWindow window(fromFsPath(demo / "PRG") + "/", feedback);
    window.show();
    window.startRun();
    if (window.query() == nullptr) {
        return 1;
    }
    markSome(window);
    const bool pages = savePages(window, out);
    const bool dialog = savePhotoDialog(window, out);
    const bool send = saveSend(window, feedback, server.ftpHost(), out);
    return pages && dialog && send ? 0 : 1;
}
