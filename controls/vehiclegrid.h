#pragma once

// The vehicle grid: a read-only table over the vehicle query that selects whole rows and
// follows the query's current row both ways. Its indicator column (the row header) marks the
// current row and, once the check column is enabled, holds the check set: the keys (PORADI)
// of the checked rows, painted yellow with a check sign. A click in the indicator cell makes
// the row current and toggles it; Space toggles the current row. The check set lives only as
// long as the grid.

#include "controls/vehiclegridmodel.h"

#include <QPixmap>
#include <QTableView>
#include <cstdint>
#include <unordered_set>

namespace kobrenta {

class VehicleGrid : public QTableView {
    Q_OBJECT
public:
    explicit VehicleGrid(QWidget* parent = nullptr);

    // Shows the rows of `query` (none for nullptr); the query must outlive the binding.
    void bind(VehicleQuery* query);

    void enableCheckColumn();
    bool checkColumnEnabled() const { return checkColumn_; }
    // Removes the current row's key from the check set, or adds it; then tells checkRow().
    void toggleCurrentRow();
    bool currentRowChecked() const;
    bool hasCurrentRow() const;
    bool keyChecked(std::int64_t key) const { return checked_.contains(key); }
    std::size_t markedCount() const { return checked_.size(); }
    // Empties the check set without telling checkRow().
    void clearChecks();
    // Forgets one key, as when its vehicle is deleted.
    void forgetKey(std::int64_t key);

    // The picture drawn, stretched, in the photo column of a row with a first photo.
    void setPhotoIcon(const QPixmap& icon);
    const QPixmap& photoIcon() const { return photoIcon_; }

    VehicleGridModel& vehicleModel() const { return *model_; }

signals:
    // After every toggle: the check handler.
    void checkRow();
    // A double-click on a data row.
    void rowOpened();
    // Ctrl+Delete.
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followQuery();
    void indicatorClicked(int row);
    void setUpColumns();

    VehicleQuery* query_ = nullptr;
    VehicleGridModel* model_;
    std::unordered_set<std::int64_t> checked_;
    bool checkColumn_ = false;
    bool following_ = false;
    QPixmap photoIcon_;
};

} // namespace kobrenta
