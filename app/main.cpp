// kobrenta-export: publishes a used-car dealer's stock as classified ads.
// The entry only wires things together: without the launch argument it ends silently;
// with "--batch STEP" it runs the step without a window.

#include "app/batch.h"

#include <QCoreApplication>
#include <string_view>

int main(int argc, char* argv[]) {
    if (argc < 2 || std::string_view(argv[1]) != kobrenta::kLaunchArgument) {
        return 0;
    }
    if (argc >= 3 && std::string_view(argv[2]) == "--batch") {
        QCoreApplication app(argc, argv);
        return kobrenta::runBatch(argc >= 4 ? argv[3] : "");
    }
    // The window arrives with the main window; until then there is nothing to show.
    return 0;
}
