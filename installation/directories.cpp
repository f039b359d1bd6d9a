/*
 * Works out, once at start, where the program's files live: the executable's directory from /proc,
 * an install root cut from it when it ends in a PRG folder, the data and settings folders built on
 * that root, and the export table folder taken from alias BAZAR when present.
 */
#include "installation/directories.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "installation/aliases.h"

#include <filesystem>

namespace kobrenta {

std::string programDirectory() {
    std::error_code ec;
    // When the link cannot be read, ec is set and the empty string comes back instead of an
    // exception.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : asDirectory(fromFsPath(exe.parent_path()));
}

std::string installRootOf(std::string_view programDir) {
    if (programDir.size() < 4) {
        return {};
    }
    // Example: "/opt/k/Prg/" has tail "Prg/", which upper-cases to "PRG" plus "/", giving root
    // "/opt/k/"; "/opt/k/PRG" with no final separator gives empty.
    const std::string_view tail = programDir.substr(programDir.size() - 4);
    const bool endsInPrg =
        cp1250::toUpper(tail.substr(0, 3)) == "PRG" && (tail[3] == '/' || tail[3] == '\\');
    return endsInPrg ? std::string(programDir.substr(0, programDir.size() - 4)) : std::string();
}

Directories resolveDirectories(const std::string& programDir, const Aliases& aliases) {
    Directories dirs;
    dirs.program = programDir;
    dirs.installRoot = installRootOf(programDir);
    dirs.settings = dirs.installRoot + "WWW_Export/Data/Setting/";
    dirs.exportData = dirs.installRoot + "WWW_Export/Data/";
    // Foto.bmp beside the executable wins; otherwise the settings directory is taken without
    // checking that the file exists there.
    dirs.photoIcon =
        std::filesystem::exists(fsPath(programDir + "Foto.bmp")) ? programDir : dirs.settings;
    const auto bazar = aliases.find("BAZAR");
    dirs.exportTable = bazar ? bazar->directory : programDir;
    return dirs;
}

} // namespace kobrenta
