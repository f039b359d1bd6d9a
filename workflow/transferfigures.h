#pragma once

// The figures of the progress panel during a transfer: the bar's whole percentage, the
// amount moved, the remaining time and the speed, from the transfer's announced size, the
// bytes moved so far and the time since the upload's start. Pure arithmetic, so the panel
// stays cheap when it runs after every block.

#include <cstdint>
#include <string>

namespace kobrenta {

struct TransferFigures {
    int percent = 0;         // whole percentage done, truncated; 0 when the size is unknown
    std::string transferred; // "10 kB": kilobytes in general format
    std::string remaining;   // "8s"; empty while no speed is known
    std::string speed;       // "5,0 kB/s"
};

// `announcedSize` is 0 when the size is not known in advance. `elapsedMs` below 1 counts as
// 1 ms: the first block may complete within the start's millisecond. Texts are ASCII with
// `decimalPoint` as the separator.
TransferFigures transferFigures(std::int64_t announcedSize, std::int64_t bytesSoFar,
                                std::int64_t elapsedMs, char decimalPoint);

} // namespace kobrenta
