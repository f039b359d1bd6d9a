// kobrenta-pictures OUTDIR: builds a demo installation in a scratch folder, starts the main
// window on it as the dealer's program would, marks a few vehicles and writes PNG pictures of
// the three pages and of the photo dialog into OUTDIR. Meant to run offscreen
// (QT_QPA_PLATFORM=offscreen); messages the window would show are printed instead.

#include "base/cp1250.h"
#include "base/paths.h"
#include "tools/demo/installation.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"
#include "ui/photodialog.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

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
    void idle() override {}
    bool stopRequested() override { return false; }
    void reportError(const std::string& text) override { print("error", text); }
    bool confirm(const std::string& text) override {
        print("question", text);
        return true;
    }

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

} // namespace

int main(int argc, char* argv[]) {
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
    PrintedFeedback feedback;
    MainWindow window(fromFsPath(demo / "PRG") + "/", feedback);
    window.show();
    window.FormActivate();
    if (window.query() == nullptr) {
        return 1;
    }
    markSome(window);
    const bool pages = savePages(window, out);
    const bool dialog = savePhotoDialog(window, out);
    return pages && dialog ? 0 : 1;
}
