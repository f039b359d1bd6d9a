#pragma once

// The stock load that the window's start sequence and the batch step "load" share: the export
// table opened with its query, the stock extracted and loaded into it, and the counts that the
// window shows beside the grid.

#include "store/exporttable.h"
#include "store/vehiclequery.h"

#include <cstddef>
#include <string>

namespace kobrenta {

struct RunState;

// What taking over the earlier export module's table has to tell, both empty when there was
// nothing to take over: the information text (shown under informationTitle()), or why the
// old table could not be taken over (shown under warningTitle(); the run goes on with an
// empty table).
struct TakeoverReport {
    std::string information;
    std::string failure;
};

// The start sequence's step before the export table is opened: takes over the earlier
// module's Paradox table dLumo.DB when this program has no export table yet.
TakeoverReport takeOverEarlierTable(const RunState& state);

// "Převzato N vozidel ..." with the note on the renamed old table when it was renamed.
std::string takeoverText(std::size_t vehicles, bool renamed);

// The export table and its vehicle query, open for the whole run. Neither moves: the query
// holds the table, the window's controls hold the query.
class OpenStock {
public:
    explicit OpenStock(const RunState& state);
    OpenStock(const OpenStock&) = delete;
    OpenStock& operator=(const OpenStock&) = delete;

    ExportTable& table() { return table_; }
    VehicleQuery& query() { return query_; }

private:
    ExportTable table_;
    VehicleQuery query_;
};

// What the window shows after a load.
struct StockCounts {
    std::size_t marked = 0;
    std::size_t total = 0;
    // More vehicles are marked than the settings' selection limit allows.
    bool limitExceeded = false;
    // Vehicles that came back to the stock and got the dealer's earlier decisions back.
    std::size_t restored = 0;
};

// Runs the stock extraction, loads its interchange file into the open table and counts.
StockCounts loadStock(const RunState& state, OpenStock& stock);

// Counts the marked vehicles and all vehicles of the query (the current row becomes the first).
StockCounts countStock(VehicleQuery& query, int selectionLimit);

// The texts of the two count labels and of the limit warning (shown under warningTitle()).
std::string selectedCountText(std::size_t marked);
std::string totalCountText(std::size_t total);
std::string limitWarningText(int selectionLimit);
// What a load tells when vehicles got their decisions back (shown when `restored` > 0, under
// informationTitle()).
std::string restoredText(std::size_t restored);

} // namespace kobrenta
