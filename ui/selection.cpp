/*
 * Carries out the vehicle page's commands on the marks of the attached stock and keeps the grid,
 * the two count labels and the four flag boxes in step with them. attach() comes first: it points
 * the query's filter at the marks and at filtered_, so every command that changes the flag or the
 * marks then refreshes or reopens the query to bring the listed rows in line. Most commands run
 * their query and mark changes through guarded(), which hands an error to the window's error
 * report, and then refresh the counts.
 */
#include "ui/selection.h"

#include "base/czechtexts.h"
#include "controls/fieldformat.h"
#include "controls/vehiclegrid.h"
#include "ui/messageboxes.h"
#include "workflow/stockload.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

namespace kobrenta {
namespace {

// Same order as SelectionControls::flagBoxes: box i shows and edits field i, so the two lists must
// change together.
constexpr std::array<FieldId, 4> kFlagFields{field::LPG, field::METALIZA, field::SERVIS_KN,
                                             field::PRV_MAJITEL};

} // namespace

VehicleSelection::VehicleSelection(SelectionControls controls, WindowFeedback& feedback,
                                   std::function<int()> selectionLimit, QObject* parent)
    : QObject(parent)
    , controls_(controls)
    , feedback_(feedback)
    , selectionLimit_(std::move(selectionLimit)) {}

// Both lambdas below hold a reference to this stock's marks, so they stay usable only while that
// stock lives.
void VehicleSelection::attach(OpenStock* stock) {
    stock_ = stock;
    query_ = stock != nullptr ? &stock->query() : nullptr;
    bind(query_);
    if (stock == nullptr) {
        controls_.grid->showMarks(nullptr);
        return;
    }
    const Marks& marks = stock->marks();
    controls_.grid->showMarks([&marks](std::int64_t key) { return marks.contains(key); });
    // filtered_ is read at each row, so a change of the flag shows only after the next refresh or
    // reopen.
    query_->setFilter([this, &marks](const ExportRecord& record) {
        return !filtered_ || marks.contains(record.poradi());
    });
}

bool VehicleSelection::hasCurrent() const {
    return query_ != nullptr && query_->isOpen() && !query_->isEmpty();
}

void VehicleSelection::unfiltered(const std::function<void()>& action) {
    if (query_ == nullptr || !query_->isOpen()) {
        action();
        return;
    }
    // The destructor restores the flag and the filtered list, so an exception from action still
    // brings the list back; refresh() lets the lifted filter take effect before action runs.
    struct Refilter {
        VehicleSelection& selection;
        bool wasFiltered;
        ~Refilter() {
            selection.filtered_ = wasFiltered;
            selection.reopen();
        }
    } refilter{*this, std::exchange(filtered_, false)};
    query_->refresh();
    action();
}

void VehicleSelection::checkHandler() {
    if (!hasCurrent()) {
        return;
    }
    // Toggles the current row's mark; the count label and the grid's check column follow from
    // refreshSelectedCount().
    guarded([this] { stock_->marks().toggleCurrent(); });
    refreshSelectedCount();
}

void VehicleSelection::toggleCurrent() {
    checkHandler();
}

void VehicleSelection::markAll() {
    if (query_ == nullptr || !query_->isOpen()) {
        return;
    }
    BusyCursor busy(feedback_);
    UpdatesSuspended suspended(*query_);
    // Counted at each new mark, so the limit warning comes where the walk crosses the limit.
    guarded([this] { stock_->marks().markAll([this] { refreshSelectedCount(); }); });
    // Reopened so that, with the filter on, the rows just marked are listed.
    reopen();
}

// Every stored mark is cleared, also those of vehicles the filter hides: a hidden vehicle
// that kept its mark would still be sent while the count says 0.
void VehicleSelection::clearMarks() {
    if (query_ == nullptr || !query_->isOpen()) {
        return;
    }
    BusyCursor busy(feedback_);
    UpdatesSuspended suspended(*query_);
    const bool wasFiltered = filtered_;
    // With filtered_ off, refresh() lists the hidden rows before their marks are cleared.
    filtered_ = false;
    guarded([this] {
        query_->refresh();
        stock_->marks().clear();
    });
    filtered_ = wasFiltered;
    reopen();
}

// Closing and opening again reads the rows anew through the filter; the first is current.
void VehicleSelection::reopen() {
    guarded([this] {
        query_->close();
        refreshSelectedCount();
        query_->open();
    });
    refreshTotalCount();
}

void VehicleSelection::setFiltered(bool on) {
    filtered_ = on;
    controls_.filterButton->setText(on ? QString::fromUtf8("Jen vybrané")
                                       : QString::fromUtf8("Zobr.všechny"));
    if (query_ != nullptr && query_->isOpen()) {
        guarded([this] { query_->refresh(); });
    }
    refreshSelectedCount();
    refreshTotalCount();
}

void VehicleSelection::flagClicked(int box) {
    // box indexes both flagBoxes and kFlagFields; with no current row the click is undone rather
    // than written.
    QCheckBox* flag = controls_.flagBoxes[static_cast<std::size_t>(box)];
    if (!hasCurrent()) {
        flag->setChecked(false);
        return;
    }
    guarded([&] {
        query_->edit();
        query_->setText(kFlagFields[static_cast<std::size_t>(box)], flag->isChecked() ? "1" : "0");
        query_->post();
    });
}

void VehicleSelection::deleteCurrent() {
    if (!hasCurrent() || !feedback_.confirm(kDeleteQuestion)) {
        return;
    }
    // The key is read before deleting: if the same key is still current afterwards, the row was
    // not deleted and its mark is kept; otherwise its mark is dropped so the count stays true.
    const std::int64_t key = query_->poradi();
    guarded([this] { query_->deleteRow(); });
    if (query_->isEmpty() || query_->poradi() != key) {
        stock_->marks().forget(key);
    }
    refreshSelectedCount();
    refreshTotalCount();
}

// The label and the grid's check column show the same marks.
void VehicleSelection::refreshSelectedCount() {
    // The limit is asked anew at each count, so a changed setting applies at once; the warning
    // shows the first time the count exceeds it and then not again until clearLimitWarning().
    const int limit = selectionLimit_();
    const StockCounts counts = countStock(stock_, limit);
    controls_.grid->marksChanged();
    controls_.selectedCount->setText(toQString(selectedCountText(counts.marked)));
    if (counts.limitExceeded && !limitWarned_) {
        feedback_.warn(warningTitle(), limitWarningText(limit), TextAlign::Right);
        limitWarned_ = true;
    }
}

void VehicleSelection::refreshTotalCount() {
    const std::size_t total = countStock(stock_, selectionLimit_()).total;
    controls_.totalCount->setText(toQString(totalCountText(total)));
}

// Following the current vehicle only shows its flags; it writes nothing.
void VehicleSelection::showRecord() {
    // Without a current record every box is unchecked; a box is checked only for the text "1", the
    // value flagClicked() writes for a checked box.
    const ExportRecord* record = current();
    for (std::size_t i = 0; i < kFlagFields.size(); ++i) {
        controls_.flagBoxes[i]->setChecked(record != nullptr &&
                                           record->text(kFlagFields[i]) == "1");
    }
}

// An error ends the command and the general error report shows it.
void VehicleSelection::guarded(const std::function<void()>& action) {
    kobrenta::guarded(action, errorReportOf(feedback_), query_);
}

} // namespace kobrenta
