#pragma once

#include <cstdio>
#include <string_view>

namespace kobrenta {

// The host program starts the module with this first argument; anything else ends it.
inline constexpr std::string_view kLaunchArgument = "CAR-EXP";

// Exit status of the batch mode.
enum BatchStatus : int { kBatchOk = 0, kBatchFailed = 1, kBatchUnknownStep = 2 };

// Runs one step without a window ("extract", "load", "feed", "send", "preview", "history")
// and prints on standard error what the window would show. `forced` (--force) lets a send go
// that would take off most of the offer. "--help" or "-h" as the step prints the usage; an
// unknown step prints it on standard error. Returns the process exit status.
int runBatch(std::string_view step, bool forced = false);

// "--help" and "-h".
bool isHelpOption(std::string_view argument);

// The usage after the launch argument: the steps with a line each, --force, the exit statuses.
void printUsage(std::FILE* out);

} // namespace kobrenta
