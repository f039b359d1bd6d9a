#pragma once

// The directories in which the program finds its files, fixed once at start. Every value
// is a windows-1250 path ending in "/", except that the install root may be empty (paths
// built on it are then relative to the current directory) or cut inside a name.

#include <string>
#include <string_view>

namespace kobrenta {

class Aliases;

struct Directories {
    std::string program;     // the executable's own directory: Kobrenta.ddd, working files
    std::string installRoot; // the program directory without a final "PRG/", or empty
    std::string settings;    // FTP_Host.ddd, Sys_Nast.txt, Hlavicka.txt
    std::string exportData;  // Rezim_Pr.ddd, Aktual.txt
    std::string photoIcon;   // where the grid's Foto.bmp comes from
    std::string exportTable; // the directory of alias BAZAR: dLumo.db
};

// The directory of the running executable.
std::string programDirectory();

// The program directory without its last four characters when they are "PRG" and a
// separator (letter case ignored, "\" or "/"); otherwise empty.
std::string installRootOf(std::string_view programDir);

Directories resolveDirectories(const std::string& programDir, const Aliases& aliases);

} // namespace kobrenta
