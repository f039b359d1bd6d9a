/*
 * Keeps the set of marked vehicle keys in step with each row's OZNACENO field. Every change is
 * posted to the row first and applied to the set only after the post succeeds. restore() rebuilds
 * the set from the whole table.
 */
#include "workflow/marks.h"

namespace kobrenta {

bool exceedsLimit(std::size_t marked, int selectionLimit) {
    // Widened to long long so that a negative limit makes any count, even 0, exceed it, instead of
    // the limit turning into a huge unsigned value.
    return static_cast<long long>(marked) > selectionLimit;
}

Marks::Marks(VehicleQuery& query)
    : query_(query) {}

// The row is saved before the set changes, so the two never disagree after a failed write.
void Marks::write(bool marked) {
    query_.edit();
    query_.setYes(field::OZNACENO, marked);
    try {
        query_.post();
    } catch (...) {
        // Cancelling drops the unposted edit, so the row keeps its stored value before the error
        // goes on to the caller.
        query_.cancel();
        throw;
    }
}

void Marks::toggleCurrent() {
    if (query_.isEmpty()) {
        return;
    }
    const std::int64_t key = query_.poradi();
    // Whether to mark is decided from the set, not from the row's field.
    const bool marked = !contains(key);
    write(marked);
    if (marked) {
        keys_.insert(key);
    } else {
        keys_.erase(key);
    }
}

void Marks::markAll(const std::function<void()>& marked) {
    for (query_.first(); !query_.eof(); query_.next()) {
        const std::int64_t key = query_.poradi();
        // Rows already marked are not written again. The callback fires only for keys new to the
        // set, so a vehicle marked before is not counted twice.
        if (!query_.isYes(field::OZNACENO)) {
            write(true);
        }
        if (keys_.insert(key).second && marked) {
            marked();
        }
    }
}

void Marks::clear() {
    for (query_.first(); !query_.eof(); query_.next()) {
        if (query_.isYes(field::OZNACENO)) {
            write(false);
        }
        keys_.erase(query_.poradi());
    }
    keys_.clear();
}

void Marks::restore() {
    std::unordered_set<std::int64_t> keys;
    // Builds a local set and moves it in at the end, so a walk that throws leaves the previous
    // marks unchanged.
    query_.table().forEachRecord([&](const ExportRecord& record) {
        if (record.isYes(field::OZNACENO)) {
            keys.insert(record.poradi());
        }
    });
    keys_ = std::move(keys);
}

} // namespace kobrenta
