#include "tests/support/tempdir.h"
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

// The limit warning comes only when more vehicles are marked than the limit allows.
TEST(StockLoad, CountsMarkedAndTotalAgainstTheLimit) {
    test::TempDir dir;
    ExportTable table(dir.path());
    VehicleQuery query(table);
    query.open();
    appendVehicle(query, "1", true);
    appendVehicle(query, "2", false);
    appendVehicle(query, "3", true);

    const StockCounts atLimit = countStock(query, 2);
    EXPECT_EQ(atLimit.marked, 2u);
    EXPECT_EQ(atLimit.total, 3u);
    EXPECT_FALSE(atLimit.limitExceeded);
    EXPECT_TRUE(countStock(query, 1).limitExceeded);
    EXPECT_EQ(query.text("CJ"), "1");
}
