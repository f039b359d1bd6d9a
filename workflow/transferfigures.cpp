#include "workflow/transferfigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kobrenta {
namespace {

std::string withDecimalPoint(std::string text, char decimalPoint) {
    std::replace(text.begin(), text.end(), '.', decimalPoint);
    return text;
}

std::string formatted(const char* format, double value, char decimalPoint) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return withDecimalPoint(buffer, decimalPoint);
}

// The bar never goes past its maximum; an unknown size leaves it at 0.
int percentOf(std::int64_t maximum, std::int64_t bytes) {
    if (maximum <= 0) {
        return 0;
    }
    const std::int64_t position = std::clamp<std::int64_t>(bytes, 0, maximum);
    return static_cast<int>(position * 100 / maximum);
}

// Whole seconds, a half rounded to the even neighbour; never negative, also when more has
// moved than was announced.
std::string remainingText(std::int64_t maximum, std::int64_t bytes, double kbPerSecond) {
    if (kbPerSecond <= 0) {
        return {};
    }
    const double seconds =
        static_cast<double>(std::max<std::int64_t>(maximum - bytes, 0)) / (kbPerSecond * 1024.0);
    return std::to_string(static_cast<std::int64_t>(std::nearbyint(seconds))) + "s";
}

} // namespace

TransferFigures transferFigures(std::int64_t announcedSize, std::int64_t bytesSoFar,
                                std::int64_t elapsedMs, char decimalPoint) {
    const double elapsed = static_cast<double>(std::max<std::int64_t>(elapsedMs, 1)) / 1000.0;
    const double kilobytes = static_cast<double>(bytesSoFar) / 1024.0;
    const double speed = kilobytes / elapsed;
    return {percentOf(announcedSize, bytesSoFar),
            formatted("%.15g", kilobytes, decimalPoint) + " kB",
            remainingText(std::max<std::int64_t>(announcedSize, 0), bytesSoFar, speed),
            formatted("%.1f", speed, decimalPoint) + " kB/s"};
}

} // namespace kobrenta
