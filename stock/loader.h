#pragma once

// The loader brings the export table up to date with the stock: it takes the interchange
// records that the extraction has just written, updates the row of every vehicle the table
// already holds, appends a row for each new one and deletes the rows of vehicles no longer
// offered. What the user decided for a vehicle (its mark, its photo choice, its number of
// photos to send) survives, and is remembered for a while when the vehicle leaves the stock;
// everything that comes from the stock is refreshed.

#include "stock/interchange.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

class ExportTable;
class VehicleQuery;

// Decisions of vehicles that left the stock are kept this many days.
inline constexpr int kRememberDays = 180;

// Loads the records in one write transaction, taken before the table is read, with the
// query's display updates suspended. The rows that the deletion pass removes leave the
// dealer's decisions behind (ExportTable::remember); a vehicle appended under the key, with
// or without its database's prefix letter, of such a row gets them back. Returns how many
// appended vehicles got their decisions back. An error while writing a row ends the load:
// the rows posted before it stay written and no row is deleted. Afterwards the query is read
// again.
std::size_t loadRecords(const std::vector<InterchangeRecord>& records, ExportTable& table,
                        VehicleQuery& query);

// Reads and checks the interchange file and loads it, as loadRecords does; a file that cannot
// be read or is not whole is an Error and leaves the table as it was.
std::size_t loadInterchangeFile(const std::filesystem::path& file, ExportTable& table,
                                VehicleQuery& query);

// The year of a display date: what stands between the second and the third "/" or "."
// ("01/03/2004" and "15.03.2004" give "2004"); empty with fewer than two of them.
std::string yearOfDate(std::string_view shownDate);

} // namespace kobrenta
