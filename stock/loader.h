#pragma once

// The loader brings the export table up to date with the stock: it takes the interchange
// records that the extraction has just written, updates the row of every vehicle the table
// already holds, appends a row for each new one and deletes the rows of vehicles no longer
// offered. What the user decided for a vehicle (its mark, its photo choice, its number of
// photos to send) survives, and is remembered for a while when the vehicle leaves the stock;
// everything that comes from the stock is refreshed.

#include "stock/interchange.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

class ExportTable;
class VehicleQuery;

// Decisions of vehicles that left the stock are kept this many days.
inline constexpr int kRememberDays = 180;

// The records of a load, walked twice: the merge needs every key of the stock before it
// writes its first row (only a row whose key the stock no longer lists leaves, and a vehicle
// appended under its key without or with its prefix letter takes over that row's decisions),
// then takes the records one by one, so that a load holds one record at a time.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Hands the key (CJ) of every record, in order, to `visit`.
    virtual void forEachKey(const std::function<void(const std::string&)>& visit) = 0;
    // Hands every record, in order, to `visit`.
    virtual void forEachRecord(const std::function<void(const InterchangeRecord&)>& visit) = 0;
};

// Loads the records in one write transaction, taken after the keys are read and before the
// table is read, with the query's display updates suspended. An error while reading the keys
// leaves the table as it was. The rows that the deletion pass removes leave the dealer's
// decisions behind (ExportTable::remember); a vehicle appended under the key, with or without
// its database's prefix letter, of such a row gets them back. Returns how many appended
// vehicles got their decisions back. An error while reading or writing a record ends the
// load: the rows posted before it stay written, no row is deleted and no decision is
// forgotten that a posted row did not take. Afterwards the query is read again.
std::size_t loadRecords(RecordSource& source, ExportTable& table, VehicleQuery& query);
std::size_t loadRecords(const std::vector<InterchangeRecord>& records, ExportTable& table,
                        VehicleQuery& query);

// Loads the interchange file, as loadRecords does, reading it twice and one record at a
// time; a file that cannot be read or is not whole is an Error and leaves the table as it was.
std::size_t loadInterchangeFile(const std::filesystem::path& file, ExportTable& table,
                                VehicleQuery& query);

// The year of a display date: what stands between the second and the third "/" or "."
// ("01/03/2004" and "15.03.2004" give "2004"); empty with fewer than two of them.
std::string yearOfDate(std::string_view shownDate);

} // namespace kobrenta
