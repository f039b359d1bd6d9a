#pragma once

// The stock load that the window's start sequence and the batch step "load" share: the export
// table opened with its query, the stock extracted and loaded into it, and the counts that the
// window shows beside the grid.

#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "workflow/marks.h"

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

// The export table, its vehicle query and the marks, open for the whole run. None moves: the
// query holds the table, the marks hold the query, the window's controls hold all three. The
// marks start empty; a load reads them from the table.
class OpenStock {
public:
    explicit OpenStock(const RunState& state);
    OpenStock(const OpenStock&) = delete;
    OpenStock& operator=(const OpenStock&) = delete;

    ExportTable& table() { return table_; }
    VehicleQuery& query() { return query_; }
    const VehicleQuery& query() const { return query_; }
    Marks& marks() { return marks_; }
    const Marks& marks() const { return marks_; }

    // Replaces the export table with an empty one: no vehicles, no marks.
    void createTable();

private:
    ExportTable table_;
    VehicleQuery query_;
    Marks marks_;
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

// Runs the stock extraction, loads its interchange file into the open table, reads the marks
// back from it and counts; the first vehicle becomes current. A load that fails reads the
// marks back all the same (the loader rolled the table back to what it was), so that what is
// counted is what a send would take.
StockCounts loadStock(const RunState& state, OpenStock& stock);

// The one count of the window's labels and of the batch step: the marks, the vehicles the
// query shows, and the limit rule. Without an open stock (nullptr) nothing is marked or shown.
StockCounts countStock(const OpenStock* stock, int selectionLimit);

// The texts of the two count labels and of the limit warning (shown under warningTitle()).
std::string selectedCountText(std::size_t marked);
std::string totalCountText(std::size_t total);
std::string limitWarningText(int selectionLimit);
// What a load tells when vehicles got their decisions back (shown when `restored` > 0, under
// informationTitle()).
std::string restoredText(std::size_t restored);

} // namespace kobrenta
