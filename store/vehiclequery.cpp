/*
 * Keeps a cursor over the export table. rows_ holds the PORADI keys of the shown rows (all of
 * them, or those the filter accepts) in ascending order, which the binary searches rely on.
 * position_ together with bof_ and eof_ marks the current row, and current_ caches its record: it
 * is read on demand and dropped on every move. Records change only in the Edit or Append state,
 * and any move first ends that state, saving a modified record and dropping an untouched one.
 * Observers get rowsChanged and currentRowChanged, held back while updates are suspended; as a
 * table listener the query re-reads its rows after a reset or rollback.
 */
#include "store/vehiclequery.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <algorithm>
#include <utility>

namespace kobrenta {
namespace {

[[noreturn]] void queryError(const std::string& utf8) {
    throw Error(cp1250::fromUtf8(utf8));
}

[[noreturn]] void rowGone(std::int64_t poradi) {
    queryError("Vozidlo č. " + std::to_string(poradi) + " už v exportní tabulce není.");
}

} // namespace

VehicleQuery::VehicleQuery(ExportTable& table)
    : table_(table) {
    table_.addListener(this);
}

VehicleQuery::~VehicleQuery() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; whoever must not lose an edit closes the query first.
    }
    table_.removeListener(this);
}

void VehicleQuery::open() {
    if (isOpen()) {
        return;
    }
    readRows();
    state_ = State::Browse;
    // An empty table opens at position 0 with both bof and eof set.
    placeAt(0, true, rows_.empty());
    notifyRows();
    notifyCurrent();
}

void VehicleQuery::close() {
    if (!isOpen()) {
        return;
    }
    endEdit();
    state_ = State::Closed;
    rows_.clear();
    placeAt(0, true, true);
    notifyRows();
}

void VehicleQuery::refresh() {
    requireOpen();
    endEdit();
    // The current PORADI is taken before re-reading, so the cursor returns to the same row or, if
    // that row is gone, to the next higher one.
    const std::int64_t current = poradi();
    readRows();
    placeNear(current);
    notifyRows();
    notifyCurrent();
}

void VehicleQuery::setFilter(RowFilter filter) {
    filter_ = std::move(filter);
    if (isOpen()) {
        refresh();
    }
}

void VehicleQuery::first() {
    requireOpen();
    endEdit();
    placeAt(0, true, rows_.empty());
    notifyCurrent();
}

void VehicleQuery::next() {
    requireOpen();
    endEdit();
    // At the last row the position stays and only eof is set; nothing is notified because the
    // current row did not change.
    if (position_ + 1 < rows_.size()) {
        placeAt(position_ + 1, false, false);
        notifyCurrent();
    } else {
        bof_ = rows_.empty();
        eof_ = true;
    }
}

void VehicleQuery::prior() {
    requireOpen();
    endEdit();
    if (position_ > 0 && !rows_.empty()) {
        placeAt(position_ - 1, false, false);
        notifyCurrent();
    } else {
        bof_ = true;
        eof_ = rows_.empty();
    }
}

void VehicleQuery::last() {
    requireOpen();
    endEdit();
    // On an empty list both flags are set; otherwise the last row becomes current with eof already
    // set.
    placeAt(rows_.empty() ? 0 : rows_.size() - 1, rows_.empty(), true);
    notifyCurrent();
}

void VehicleQuery::moveTo(std::size_t position) {
    requireOpen();
    // The range is checked before endEdit, so a bad position leaves a pending edit untouched. The
    // message counts rows from 1.
    if (position >= rows_.size()) {
        queryError("Řádek " + std::to_string(position + 1) + " v seznamu vozidel není.");
    }
    endEdit();
    placeAt(position, false, false);
    notifyCurrent();
}

bool VehicleQuery::locateCj(std::string_view cj) {
    requireOpen();
    endEdit();
    auto found =
        table_.findCj(cj, [this](std::int64_t key) { return positionOf(key).has_value(); });
    if (!found) {
        return false;
    }
    placeAt(*positionOf(found->poradi()), false, false);
    // placeAt cleared the cache, and the found record is put back into it, which saves reading the
    // row a second time.
    current_ = std::move(found);
    notifyCurrent();
    return true;
}

bool VehicleQuery::locatePoradi(std::int64_t poradi) {
    requireOpen();
    endEdit();
    const auto position = positionOf(poradi);
    if (!position) {
        return false;
    }
    placeAt(*position, false, false);
    notifyCurrent();
    return true;
}

void VehicleQuery::edit() {
    requireOpen();
    if (state_ != State::Browse) {
        return;
    }
    requireRow();
    // Loads current_ so that the setters have a record to change.
    record();
    state_ = State::Edit;
    modified_ = false;
}

void VehicleQuery::append() {
    requireOpen();
    endEdit();
    // The old position is kept for cancel. The new row sits past the last one with eof set and
    // starts as a blank record.
    positionBeforeAppend_ = position_;
    placeAt(rows_.size(), false, true);
    current_.emplace();
    state_ = State::Append;
    modified_ = false;
    notifyCurrent();
}

void VehicleQuery::post() {
    requireOpen();
    if (state_ == State::Append) {
        postAppend();
    } else if (state_ == State::Edit) {
        postEdit();
    }
}

void VehicleQuery::cancel() {
    requireOpen();
    if (state_ == State::Append) {
        state_ = State::Browse;
        // A cancelled append returns to the earlier position, clamped to the last row; an empty
        // list gets position 0 with both flags set.
        const std::size_t back = std::min(positionBeforeAppend_, rows_.size() - 1);
        placeAt(rows_.empty() ? 0 : back, rows_.empty(), rows_.empty());
        notifyCurrent();
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        // The unsaved values are discarded: clearing the cache makes the next read fetch the
        // stored row, and rowsChanged tells views to stop showing the changes.
        if (modified_) {
            current_.reset();
            notifyRows();
        }
    }
    modified_ = false;
}

void VehicleQuery::deleteRow() {
    requireOpen();
    if (state_ == State::Append) {
        cancel();
        return;
    }
    // An open edit is discarded, not saved, before its row is removed.
    cancel();
    requireRow();
    table_.remove(rows_[position_]);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(position_));
    // After a removal the following row takes the same position. Removing the last row moves the
    // cursor to the new last row with eof set.
    if (rows_.empty()) {
        placeAt(0, true, true);
    } else if (position_ >= rows_.size()) {
        placeAt(rows_.size() - 1, false, true);
    } else {
        placeAt(position_, false, false);
    }
    notifyRows();
    notifyCurrent();
}

std::string VehicleQuery::text(std::string_view field) const {
    return record().text(field);
}

bool VehicleQuery::isYes(std::string_view field) const {
    return record().isYes(field);
}

void VehicleQuery::setText(std::string_view field, std::string_view value) {
    writable().setText(field, value);
    modified_ = true;
}

void VehicleQuery::setYes(std::string_view field, bool yes) {
    writable().setYes(field, yes);
    modified_ = true;
}

std::string VehicleQuery::text(FieldId field) const {
    return record().text(field);
}

bool VehicleQuery::isYes(FieldId field) const {
    return record().isYes(field);
}

void VehicleQuery::setText(FieldId field, std::string_view value) {
    writable().setText(field, value);
    modified_ = true;
}

void VehicleQuery::setYes(FieldId field, bool yes) {
    writable().setYes(field, yes);
    modified_ = true;
}

std::int64_t VehicleQuery::poradi() const {
    // 0 means there is no stored row behind the cursor.
    if (state_ == State::Closed || state_ == State::Append || rows_.empty()) {
        return 0;
    }
    return rows_[position_];
}

const ExportRecord& VehicleQuery::record() const {
    // When isEmpty() holds, a shared blank record is returned so that callers need not check for
    // rows.
    static const ExportRecord blank;
    requireOpen();
    if (isEmpty()) {
        return blank;
    }
    if (!current_) {
        // A row that another program removed after the keys were read gives nothing here and is
        // reported as an Error that names its PORADI.
        current_ = table_.read(rows_[position_]);
        if (!current_) {
            rowGone(rows_[position_]);
        }
    }
    return *current_;
}

void VehicleQuery::forEachRow(const std::function<void(const ExportRecord&)>& visit) const {
    requireOpen();
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        visit(recordAt(position));
    }
}

ExportRecord VehicleQuery::recordAt(std::size_t position) const {
    requireOpen();
    if (position >= rows_.size()) {
        queryError("Řádek " + std::to_string(position + 1) + " v seznamu vozidel není.");
    }
    // The current row comes from record(), so an edit in progress shows its unsaved values.
    if (position == position_ && state_ != State::Append) {
        return record();
    }
    auto found = table_.read(rows_[position]);
    if (!found) {
        rowGone(rows_[position]);
    }
    return std::move(*found);
}

void VehicleQuery::addObserver(VehicleQueryObserver* observer) {
    observers_.push_back(observer);
}

void VehicleQuery::removeObserver(VehicleQueryObserver* observer) {
    std::erase(observers_, observer);
}

void VehicleQuery::suspendUpdates() {
    // Suspensions nest: only the first call tells the observers, and only the matching last
    // resumeUpdates reports what was held back.
    if (suspended_++ == 0) {
        tell(&VehicleQueryObserver::updatesSuspended);
    }
}

void VehicleQuery::resumeUpdates() {
    // A resume with no suspension is ignored. Each held event is sent once after updatesResumed,
    // however many times it was raised.
    if (suspended_ == 0 || --suspended_ > 0) {
        return;
    }
    tell(&VehicleQueryObserver::updatesResumed);
    if (std::exchange(heldRows_, false)) {
        tell(&VehicleQueryObserver::rowsChanged);
    }
    if (std::exchange(heldCurrent_, false)) {
        tell(&VehicleQueryObserver::currentRowChanged);
    }
}

void VehicleQuery::tableReset() noexcept {
    if (!isOpen()) {
        return;
    }
    try {
        // During an append the cursor returns to the row it was on before; the unsaved record is
        // dropped as the rows are read again.
        const std::size_t back = state_ == State::Append ? positionBeforeAppend_ : position_;
        const std::int64_t current = back < rows_.size() ? rows_[back] : 0;
        state_ = State::Browse;
        modified_ = false;
        readRows();
        placeNear(current);
        notifyRows();
        notifyCurrent();
    } catch (...) {
        // The rows cannot be read again: better a closed query than one that shows rows
        // which are no longer there.
        state_ = State::Closed;
        rows_.clear();
        placeAt(0, true, true);
    }
}

void VehicleQuery::requireOpen() const {
    if (!isOpen()) {
        queryError("Seznam vozidel (exportní tabulka) není otevřený.");
    }
}

void VehicleQuery::requireRow() const {
    if (rows_.empty()) {
        queryError("V seznamu vozidel není žádné vozidlo.");
    }
}

ExportRecord& VehicleQuery::writable() {
    requireOpen();
    // Writing needs edit() or append() first; a browsing cursor throws here.
    if (state_ != State::Edit && state_ != State::Append) {
        queryError("Vozidlo není otevřené pro úpravy, do jeho polí nelze zapisovat.");
    }
    return *current_;
}

// A written edit is saved, an unwritten one just ends, as the row is left.
void VehicleQuery::endEdit() {
    if (state_ != State::Edit && state_ != State::Append) {
        return;
    }
    if (modified_) {
        post();
    } else {
        cancel();
    }
}

void VehicleQuery::readRows() {
    // Without a filter only the keys are read. With a filter every whole record is read and
    // tested.
    if (!filter_) {
        rows_ = table_.rowKeys();
        return;
    }
    std::vector<std::int64_t> shown;
    table_.forEachRecord([&](const ExportRecord& row) {
        if (filter_(row)) {
            shown.push_back(row.poradi());
        }
    });
    rows_ = std::move(shown);
}

void VehicleQuery::placeAt(std::size_t position, bool bof, bool eof) {
    position_ = position;
    bof_ = bof;
    eof_ = eof;
    // Every move drops the cached record, so the next record() reads the new row.
    current_.reset();
}

// Makes the row `poradi` current, or the first row after it, or the last row.
void VehicleQuery::placeNear(std::int64_t poradi) {
    if (rows_.empty()) {
        placeAt(0, true, true);
        return;
    }
    // Example: for rows 3, 7, 9, PORADI 8 gives position 2 (row 9), and PORADI 12 gives 3, which
    // is clamped to 2.
    const auto after = std::lower_bound(rows_.begin(), rows_.end(), poradi);
    const auto position = static_cast<std::size_t>(after - rows_.begin());
    placeAt(std::min(position, rows_.size() - 1), false, false);
}

std::optional<std::size_t> VehicleQuery::positionOf(std::int64_t poradi) const {
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), poradi);
    if (found == rows_.end() || *found != poradi) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - rows_.begin());
}

void VehicleQuery::postAppend() {
    const std::int64_t poradi = table_.insert(*current_);
    current_->setPoradi(poradi);
    // The table numbers the new row, upper_bound puts the key in order, and the cursor follows it.
    const auto at = rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), poradi), poradi);
    position_ = static_cast<std::size_t>(at - rows_.begin());
    bof_ = false;
    eof_ = false;
    state_ = State::Browse;
    modified_ = false;
    notifyRows();
}

void VehicleQuery::postEdit() {
    // An edit that changed nothing writes nothing.
    if (modified_) {
        table_.update(*current_);
    }
    state_ = State::Browse;
    if (std::exchange(modified_, false)) {
        notifyRows();
    }
}

void VehicleQuery::notifyCurrent() {
    if (suspended_ > 0) {
        heldCurrent_ = true;
    } else {
        tell(&VehicleQueryObserver::currentRowChanged);
    }
}

void VehicleQuery::notifyRows() {
    if (suspended_ > 0) {
        heldRows_ = true;
    } else {
        tell(&VehicleQueryObserver::rowsChanged);
    }
}

void VehicleQuery::tell(void (VehicleQueryObserver::*event)()) {
    // The observer list is copied first, so an observer may add or remove observers while it is
    // being told.
    for (VehicleQueryObserver* observer : std::vector(observers_)) {
        (observer->*event)();
    }
}

WriteGuard::WriteGuard(VehicleQuery& query)
    : transaction_(query.table()) {
    if (query.isOpen()) {
        query.refresh();
    }
}

} // namespace kobrenta
