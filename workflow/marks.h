#pragma once

// The marks: which vehicles the dealer chose to advertise. Their keys (PORADI) are held here
// and nowhere else above the table, and every change is written through to the row's OZNACENO
// at once: that field is what the feed sends and what the next start reads back. The window's
// grid paints what this set says; the window and the batch mode count it the same way.

#include "store/vehiclequery.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace kobrenta {

// The limit rule: the dealer's contract allows `selectionLimit` marked vehicles, so only more
// than that (strictly) is too many.
bool exceedsLimit(std::size_t marked, int selectionLimit);

class Marks {
public:
    // The query must outlive the marks. They start empty: restore() reads the table's.
    explicit Marks(VehicleQuery& query);
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;

    bool contains(std::int64_t poradi) const { return keys_.contains(poradi); }
    std::size_t count() const { return keys_.size(); }

    // Marks the query's current vehicle, or takes its mark away. A write that fails changes
    // neither the set nor the row.
    void toggleCurrent();
    // Marks every vehicle the query shows, walking from the first to past the last.
    // `marked` is told after each vehicle that gets its mark, so that a count shown meanwhile
    // can cross the limit in the middle of the walk, where it happens.
    void markAll(const std::function<void()>& marked = {});
    // Takes the mark away from every vehicle the query shows (a filter the caller set hides
    // rows from it: lift it first, or a hidden vehicle keeps a stored mark and is still sent).
    // A walk that fails keeps the marks of the vehicles it did not reach.
    void clear();
    // Reads the marks again from OZNACENO of every row of the table, whatever the query
    // shows: at start, after a load, after the table was created anew.
    void restore();
    // A deleted vehicle's key, which the table may give out again.
    void forget(std::int64_t poradi) { keys_.erase(poradi); }

private:
    void write(bool marked);

    VehicleQuery& query_;
    std::unordered_set<std::int64_t> keys_;
};

} // namespace kobrenta
