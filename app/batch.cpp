#include "app/batch.h"

#include <cstdio>
#include <string>

namespace kobrenta {

int runBatch(std::string_view step) {
    // The steps join as the stock import, the feed and the send land.
    std::fprintf(stderr, "Neznámý krok dávkového režimu: %s\n", std::string(step).c_str());
    return kBatchUnknownStep;
}

} // namespace kobrenta
