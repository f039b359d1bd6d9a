// kobrenta-demo DIR [PROGRAM]: builds a demo installation of kobrenta-export in DIR, with a
// copy of PROGRAM (by default the program built beside this tool) in DIR/PRG/.

#include "tools/demo/installation.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kobrenta-demo DIR [PROGRAM]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::filesystem::path program = argc == 3 ? argv[2] : KOBRENTA_PROGRAM_FILE;
    try {
        kobrenta::demo::createDemoInstallation(dir, program);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kobrenta-demo: %s\n", error.what());
        return 1;
    }
    std::printf("Demo installation ready in %s\n", std::filesystem::absolute(dir).c_str());
    return 0;
}
