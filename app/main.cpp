// kobrenta-export: publishes a used-car dealer's stock as classified ads.
// The entry only wires things together: without the launch argument it ends silently;
// "--help" prints the usage; "--batch STEP" runs the step without a window; otherwise it opens
// the main window.

#include "app/batch.h"
#include "installation/directories.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"
#include "ui/resultpage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <string_view>

namespace {

int runWindow(int argc, char* argv[]) {
    kobrenta::prepareWebEngine();
    QApplication app(argc, argv);
    kobrenta::installQtCzech(app);
    kobrenta::MessageBoxes boxes;
    kobrenta::MainWindow window(kobrenta::programDirectory(), boxes);
    boxes.setOwner(&window);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || std::string_view(argv[1]) != kobrenta::kLaunchArgument) {
        return 0;
    }
    const std::string_view option = argc >= 3 ? argv[2] : "";
    if (kobrenta::isHelpOption(option)) {
        kobrenta::printUsage(stdout);
        return kobrenta::kBatchOk;
    }
    if (option == "--batch") {
        QCoreApplication app(argc, argv);
        const bool forced = argc >= 5 && std::string_view(argv[4]) == "--force";
        return kobrenta::runBatch(argc >= 4 ? argv[3] : "", forced);
    }
    return runWindow(argc, argv);
}
