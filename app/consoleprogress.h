#pragma once

// The batch send's progress line on a terminal: one line, rewritten in place as the upload
// goes (per cent, kilobytes sent, speed), as curl and wget show theirs. Nothing at all when
// standard error is not a terminal (cron, a systemd timer, a pipe into a log).

#include "transfer/transferobserver.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kobrenta {

// The text of the line for `sent` of `total` bytes after `elapsed`.
std::string progressLine(std::int64_t sent, std::int64_t total, std::chrono::milliseconds elapsed);

class ConsoleProgress : public TransferObserver {
public:
    // Writes to `out` only when `enabled` (the batch mode passes isatty of standard error).
    ConsoleProgress(std::FILE* out, bool enabled);
    ~ConsoleProgress() override;
    ConsoleProgress(const ConsoleProgress&) = delete;
    ConsoleProgress& operator=(const ConsoleProgress&) = delete;

    void transferBegins(TransferDirection direction, std::int64_t announcedSize) override;
    void blockDone(TransferDirection direction, std::int64_t bytesSoFar) override;
    // Ends the line if one is showing, so that whatever is printed next starts a line of its
    // own; the next block then starts a new progress line.
    void endLine();

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* out_;
    bool enabled_;
    bool lineOpen_ = false;
    std::int64_t total_ = 0;
    Clock::time_point start_;
    Clock::time_point lastShown_;
};

} // namespace kobrenta
