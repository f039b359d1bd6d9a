/*
 * Runs each row of kCases through transferFigures and checks the percent, amount transferred,
 * remaining time and speed strings it returns.
 */
#include "workflow/transferfigures.h"

#include <gtest/gtest.h>

using namespace kobrenta;

namespace {

struct Case {
    const char* what;
    std::int64_t announced;
    std::int64_t bytes;
    std::int64_t elapsedMs;
    char decimalPoint;
    int percent;
    const char* transferred;
    const char* remaining;
    const char* speed;
};

// First row traced: 10240 of 51200 bytes is 20% and 10 kB. That is 5 kB/s over 2 s, and the
// remaining 40 kB takes 8 s. The 2.5 s and 3.5 s rows expect 2s and 4s, so halves round to even.
// At 0 ms the expected 1000 kB/s matches 1 kB over 1 ms.
const Case kCases[] = {
    {"10 kB of 50 in 2 s", 51200, 10240, 2000, ',', 20, "10 kB", "8s", "5,0 kB/s"},
    {"fractional kilobytes", 51200, 1536, 1000, '.', 3, "1.5 kB", "32s", "1.5 kB/s"},
    {"2.5 s remaining rounds to even", 3584, 1024, 1000, '.', 28, "1 kB", "2s", "1.0 kB/s"},
    {"3.5 s remaining rounds to even", 4608, 1024, 1000, '.', 22, "1 kB", "4s", "1.0 kB/s"},
    {"smaller than one block", 400, 400, 5, ',', 100, "0,390625 kB", "0s", "78,1 kB/s"},
    {"first block in the start's millisecond", 51200, 1024, 0, '.', 2, "1 kB", "0s", "1000.0 kB/s"},
    {"percent truncated", 300, 299, 1000, '.', 99, "0.2919921875 kB", "0s", "0.3 kB/s"},
    {"size not announced", 0, 5000, 1000, '.', 0, "4.8828125 kB", "0s", "4.9 kB/s"},
    {"more than announced", 1000, 1500, 1000, '.', 100, "1.46484375 kB", "0s", "1.5 kB/s"},
    {"nothing moved yet", 51200, 0, 1000, '.', 0, "0 kB", "", "0.0 kB/s"},
    {"half of 64 MB in 4 s", 67108864, 33554432, 4000, ',', 50, "32768 kB", "4s", "8192,0 kB/s"},
};

} // namespace

TEST(TransferFigures, FollowTheBlocksOfATransfer) {
    for (const Case& c : kCases) {
        const TransferFigures figures =
            transferFigures(c.announced, c.bytes, c.elapsedMs, c.decimalPoint);
        EXPECT_EQ(figures.percent, c.percent) << c.what;
        EXPECT_EQ(figures.transferred, c.transferred) << c.what;
        EXPECT_EQ(figures.remaining, c.remaining) << c.what;
        EXPECT_EQ(figures.speed, c.speed) << c.what;
    }
}
