/*
 * Renders the upload's progress as one line rewritten in place. transferBegins sets the total and
 * the clock for writes, blockDone redraws the line at most every kRefresh, and endLine closes the
 * line before any other output.
 */
#include "app/consoleprogress.h"

namespace kobrenta {
namespace {

// Often enough to look alive, seldom enough not to flood a slow terminal.
constexpr std::chrono::milliseconds kRefresh{200};

} // namespace

std::string progressLine(std::int64_t sent, std::int64_t total, std::chrono::milliseconds elapsed) {
    // A total of 0 shows 100 % and an elapsed time of 0 shows a speed of 0, so neither divides by
    // zero; for example, 512000 of 1024000 bytes after 2000 ms gives 50 %, 500 kB and 250 kB/s.
    const std::int64_t percent = total > 0 ? sent * 100 / total : 100;
    const std::int64_t speed = elapsed.count() > 0 ? sent * 1000 / elapsed.count() / 1024 : 0;
    return std::to_string(percent) + " %  " + std::to_string(sent / 1024) + " kB  " +
           std::to_string(speed) + " kB/s";
}

ConsoleProgress::ConsoleProgress(std::FILE* out, bool enabled)
    : out_(out)
    , enabled_(enabled) {}

ConsoleProgress::~ConsoleProgress() {
    // An open line is ended so that whatever follows, such as the shell prompt, starts a line of
    // its own.
    endLine();
}

void ConsoleProgress::transferBegins(TransferDirection direction, std::int64_t announcedSize) {
    endLine();
    // Only a write resets the total and the clock; a read leaves them and its blocks are never
    // drawn.
    if (direction == TransferDirection::Write) {
        total_ = announcedSize;
        start_ = Clock::now();
        // Set one interval back so that the first block is drawn at once.
        lastShown_ = start_ - kRefresh;
    }
}

void ConsoleProgress::blockDone(TransferDirection direction, std::int64_t bytesSoFar) {
    const Clock::time_point now = Clock::now();
    // The last block is drawn even within the interval, so the line ends on the final count.
    const bool last = bytesSoFar >= total_;
    if (!enabled_ || direction != TransferDirection::Write ||
        (now - lastShown_ < kRefresh && !last)) {
        return;
    }
    lastShown_ = now;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
    // "\r" returns to the line's start, "\033[K" clears what a longer line left behind.
    std::fprintf(out_, "\r%s\033[K", progressLine(bytesSoFar, total_, elapsed).c_str());
    std::fflush(out_);
    // Marks the line open so that endLine adds the newline.
    lineOpen_ = true;
}

void ConsoleProgress::endLine() {
    if (lineOpen_) {
        std::fputc('\n', out_);
        lineOpen_ = false;
    }
}

} // namespace kobrenta
