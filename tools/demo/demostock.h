#pragma once

// The stock of the demo installation: two stock databases with about forty vehicles of a
// Czech used-car dealer, in the host program's own words.

#include "tools/stockgen/stocktables.h"

#include <vector>

namespace kobrenta::demo {

// The vehicles of stock database 1 or 2, texts in windows-1250.
std::vector<stockgen::StockVehicle> demoStock(int database);

} // namespace kobrenta::demo
