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

constexpr std::array<std::string_view, 4> kFlagFields{"LPG", "METALIZA", "SERVIS_KN",
                                                      "PRV_MAJITEL"};

} // namespace

VehicleSelection::VehicleSelection(SelectionControls controls, WindowFeedback& feedback,
                                   std::function<int()> selectionLimit, QObject* parent)
    : QObject(parent)
    , controls_(controls)
    , feedback_(feedback)
    , selectionLimit_(std::move(selectionLimit)) {}

void VehicleSelection::attach(VehicleQuery* query) {
    query_ = query;
    bind(query);
    if (query_ != nullptr) {
        query_->setFilter([this](const ExportRecord& record) {
            return !filtered_ || controls_.grid->keyChecked(record.poradi());
        });
    }
}

bool VehicleSelection::hasCurrent() const {
    return query_ != nullptr && query_->isOpen() && !query_->isEmpty();
}

void VehicleSelection::restoreMarks() {
    for (query_->first(); !query_->eof(); query_->next()) {
        query_->edit();
        if (query_->isYes("OZNACENO")) {
            controls_.grid->toggleCurrentRow();
        }
    }
    query_->first();
}

void VehicleSelection::unfiltered(const std::function<void()>& action) {
    if (query_ == nullptr || !query_->isOpen()) {
        action();
        return;
    }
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
    guarded([this] {
        query_->edit();
        if (!loading_) {
            query_->setYes("OZNACENO", !query_->isYes("OZNACENO"));
        }
        query_->post();
    });
    refreshSelectedCount();
}

void VehicleSelection::toggleCurrent() {
    controls_.grid->toggleCurrentRow();
}

void VehicleSelection::markAll() {
    if (query_ == nullptr || !query_->isOpen()) {
        return;
    }
    BusyCursor busy(feedback_);
    UpdatesSuspended suspended(*query_);
    guarded([this] { markWalk(); });
    reopen();
}

void VehicleSelection::markWalk() {
    for (query_->first(); !query_->eof(); query_->next()) {
        query_->edit();
        if (!controls_.grid->currentRowChecked()) {
            // The check handler saves the row, which ends its edit.
            controls_.grid->toggleCurrentRow();
            query_->edit();
        }
        query_->setYes("OZNACENO", true);
    }
}

// Every stored mark is cleared, also those of vehicles the filter hides: a hidden vehicle
// that kept its mark would still be sent while the count says 0.
void VehicleSelection::clearMarks() {
    if (query_ == nullptr || !query_->isOpen()) {
        return;
    }
    BusyCursor busy(feedback_);
    UpdatesSuspended suspended(*query_);
    controls_.grid->clearChecks();
    const bool wasFiltered = filtered_;
    filtered_ = false;
    guarded([this] {
        query_->refresh();
        clearWalk();
    });
    filtered_ = wasFiltered;
    reopen();
}

void VehicleSelection::clearWalk() {
    for (query_->first(); !query_->eof(); query_->next()) {
        query_->edit();
        if (query_->isYes("OZNACENO")) {
            query_->setYes("OZNACENO", false);
        }
    }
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
    const std::int64_t key = query_->poradi();
    guarded([this] { query_->deleteRow(); });
    if (query_->isEmpty() || query_->poradi() != key) {
        controls_.grid->forgetKey(key);
    }
    refreshSelectedCount();
    refreshTotalCount();
}

void VehicleSelection::refreshSelectedCount() {
    const std::size_t marked = controls_.grid->markedCount();
    controls_.selectedCount->setText(toQString(selectedCountText(marked)));
    const int limit = selectionLimit_();
    if (static_cast<long long>(marked) > limit && !limitWarned_) {
        feedback_.warn(warningTitle(), limitWarningText(limit), TextAlign::Right);
        limitWarned_ = true;
    }
}

void VehicleSelection::refreshTotalCount() {
    const std::size_t total = query_ != nullptr && query_->isOpen() ? query_->recordCount() : 0;
    controls_.totalCount->setText(toQString(totalCountText(total)));
}

// Following the current vehicle only shows its flags; it writes nothing.
void VehicleSelection::showRecord() {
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
