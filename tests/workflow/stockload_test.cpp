#include "tests/support/tempdir.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <gtest/gtest.h>

using namespace kobrenta;

namespace {

void appendVehicle(VehicleQuery& query, const std::string& key, bool marked) {
    query.append();
    query.setText("CJ", key);
    query.setYes("OZNACENO", marked);
    query.post();
}

} // namespace

// The limit warning comes only when more vehicles are marked than the limit allows; without
// an open stock nothing is marked or shown, and the rule still holds.
TEST(StockLoad, CountsMarkedAndTotalAgainstTheLimit) {
    test::TempDir dir;
    RunState state;
    state.directories.exportTable = dir.dir();
    OpenStock stock(state);
    appendVehicle(stock.query(), "1", true);
    appendVehicle(stock.query(), "2", false);
    appendVehicle(stock.query(), "3", true);
    stock.marks().restore();

    const StockCounts atLimit = countStock(&stock, 2);
    EXPECT_EQ(atLimit.marked, 2u);
    EXPECT_EQ(atLimit.total, 3u);
    EXPECT_FALSE(atLimit.limitExceeded);
    EXPECT_TRUE(countStock(&stock, 1).limitExceeded);
    const StockCounts none = countStock(nullptr, -1);
    EXPECT_EQ(none.marked + none.total, 0u);
    EXPECT_TRUE(none.limitExceeded);
}
