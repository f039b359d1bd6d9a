#pragma once

// The stock extraction: reads the vehicles on offer from the host program's stock databases
// (up to four, each a set of Paradox tables behind its alias BAZAR1 to BAZAR4) and writes one
// interchange record per vehicle into ASCII_DLumo.TXT in the program directory, translating
// the host's words into the ad server's codes on the way. The stock tables are only read.

#include <cstddef>
#include <string>

namespace kobrenta {

class Aliases;
struct Directories;

inline constexpr const char* kRouteFileName = "Route.ddd";
inline constexpr const char* kDatabaseListFileName = "Route_Seznam_Zobraz.ddd";

// Rewrites the interchange file and returns the number of vehicles in it. An engine error
// (alias not defined, table missing or damaged) and a database list file that cannot be read
// are thrown as Error; the interchange file is then left as it was before.
std::size_t extractStock(const Directories& directories, const Aliases& aliases);

} // namespace kobrenta
