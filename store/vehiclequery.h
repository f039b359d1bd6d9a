#pragma once

// The vehicle query: the one live cursor over the export table through which the windows,
// the loader and the feed writer reach the vehicles, in PORADI order (the order in which the
// rows were appended). It keeps the dataset habits the rest of the program is written
// against: first/next/prior/last with end and start tests, locate by CJ, edit/append/post/
// cancel/delete with every post and delete written to the table at once, field access by
// name, a row filter, and notifications for the controls that show it.
//
// Moving to another row while the current one is being edited saves it first when a field
// was written, and quietly ends the edit otherwise. Field texts are windows-1250.

#include "store/exportrecord.h"
#include "store/exporttable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// What the window's grid and the data-bound controls hear from the query. While updates are
// suspended only the suspension and the resumption are told; the changes held back meanwhile
// follow the resumption as one rowsChanged and one currentRowChanged.
class VehicleQueryObserver {
public:
    virtual ~VehicleQueryObserver() = default;
    // Another row became current (or the same row after a re-read).
    virtual void currentRowChanged() {}
    // Rows were written, appended, deleted or read again: redraw.
    virtual void rowsChanged() {}
    virtual void updatesSuspended() {}
    virtual void updatesResumed() {}
};

class VehicleQuery : private ExportTableListener {
public:
    enum class State { Closed, Browse, Edit, Append };
    // Decides for each row whether the query shows it. Asked for every row when the query
    // opens or is read again (refresh); a row appended meanwhile is shown until then.
    using RowFilter = std::function<bool(const ExportRecord&)>;

    // The table must outlive the query. The query starts closed.
    explicit VehicleQuery(ExportTable& table);
    ~VehicleQuery() override;
    VehicleQuery(const VehicleQuery&) = delete;
    VehicleQuery& operator=(const VehicleQuery&) = delete;

    ExportTable& table() const { return table_; }

    // Opening reads the rows and makes the first current. Closing saves a written edit.
    void open();
    void close();
    bool isOpen() const { return state_ != State::Closed; }
    State state() const { return state_; }
    // Reads the rows again, through the filter; the current row stays current when it is
    // still shown, otherwise the row after it (or the last) becomes current.
    void refresh();
    // Sets or clears (nullptr) the filter; an open query reads its rows again.
    void setFilter(RowFilter filter);

    void first();
    void next();
    void prior();
    void last();
    // Past the last row (next() on the last row, or no rows); before the first (first(),
    // prior() on the first row, or no rows). After deleting the last row eof() holds.
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return rows_.empty() && state_ != State::Append; }
    std::size_t recordCount() const { return rows_.size(); }
    // Position of the current row among the rows shown, from 0; moveTo() makes the row at a
    // position current (the grid's click).
    std::size_t position() const { return position_; }
    void moveTo(std::size_t position);

    // Makes the first shown row whose CJ equals `cj` exactly (case and every character count)
    // current; false, staying where it was, when there is none.
    bool locateCj(std::string_view cj);
    // Makes the shown row `poradi` current; false, staying where it was, when it is not shown.
    bool locatePoradi(std::int64_t poradi);

    // Edit the current row, or start a new row at the end. post() writes it to the table
    // (nothing when no field was written), cancel() drops the changes. deleteRow() deletes the
    // current row from the table; the next row becomes current, or the new last row when the
    // last one was deleted. Deleting a row not yet posted just cancels it.
    void edit();
    void append();
    void post();
    void cancel();
    void deleteRow();

    // Fields of the current row, by name or by id, as ExportRecord reads and writes them;
    // writes need edit() or append(). An empty query reads blank fields.
    std::string text(std::string_view field) const;
    bool isYes(std::string_view field) const;
    void setText(std::string_view field, std::string_view value);
    void setYes(std::string_view field, bool yes);
    std::string text(FieldId field) const;
    bool isYes(FieldId field) const;
    void setText(FieldId field, std::string_view value);
    void setYes(FieldId field, bool yes);
    // PORADI of the current row; 0 for a row not yet posted or an empty query.
    std::int64_t poradi() const;
    const ExportRecord& record() const;
    // The row at `position` without moving to it.
    ExportRecord recordAt(std::size_t position) const;
    // Hands every row shown, in order, to `visit` without moving the current row (an edit in
    // progress is seen as it stands). `visit` must leave the query alone.
    void forEachRow(const std::function<void(const ExportRecord&)>& visit) const;

    void addObserver(VehicleQueryObserver* observer);
    void removeObserver(VehicleQueryObserver* observer);
    // Suspensions nest; the last resume tells the observers what was held back.
    void suspendUpdates();
    void resumeUpdates();
    bool updatesSuspended() const { return suspended_ > 0; }

private:
    void tableReset() noexcept override;
    void requireOpen() const;
    void requireRow() const;
    ExportRecord& writable();
    void endEdit();
    void readRows();
    void placeAt(std::size_t position, bool bof, bool eof);
    void placeNear(std::int64_t poradi);
    std::optional<std::size_t> positionOf(std::int64_t poradi) const;
    void postAppend();
    void postEdit();
    void notifyCurrent();
    void notifyRows();
    void tell(void (VehicleQueryObserver::*event)());

    ExportTable& table_;
    RowFilter filter_;
    State state_ = State::Closed;
    std::vector<std::int64_t> rows_; // PORADI of the rows shown, ascending
    std::size_t position_ = 0;
    std::size_t positionBeforeAppend_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    // The current row as read (loaded on first use) and as being edited.
    mutable std::optional<ExportRecord> current_;
    std::vector<VehicleQueryObserver*> observers_;
    int suspended_ = 0;
    bool heldRows_ = false;
    bool heldCurrent_ = false;
};

// The export table taken for writing for a scope, for a load or a command of the window that
// writes rows: one write transaction begun at once, so that a second copy of the program waits
// for it (up to the table's busy timeout, then the Czech "locked" error), and the query's rows
// read again inside it, so that what is written rests on the rows as they are now rather than
// as they were when the query last read them. Rolled back when the scope is left without
// commit().
class WriteGuard {
public:
    explicit WriteGuard(VehicleQuery& query);
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    void commit() { transaction_.commit(); }

private:
    Transaction transaction_;
};

// Suspends the query's display updates for a scope, resuming them however the scope is left.
class UpdatesSuspended {
public:
    explicit UpdatesSuspended(VehicleQuery& query)
        : query_(query) {
        query_.suspendUpdates();
    }
    ~UpdatesSuspended() { query_.resumeUpdates(); }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    VehicleQuery& query_;
};

} // namespace kobrenta
