#pragma once

// The vehicle grid: a read-only table over the vehicle query that selects whole rows and
// follows the query's current row both ways. Its indicator column (the row header) marks the
// current row and, once the check column is enabled, paints the marked rows yellow with a
// check sign. The grid holds no marks of its own: it asks whoever it was given which keys
// (PORADI) are marked, and asks for a toggle with checkRow() when the user clicks in the
// indicator cell (which also makes the row current) or presses Space on the current row.

#include "controls/vehiclegridmodel.h"

#include <QPixmap>
#include <QTableView>
#include <cstdint>
#include <functional>

namespace kobrenta {

class VehicleGrid : public QTableView {
    Q_OBJECT
public:
    explicit VehicleGrid(QWidget* parent = nullptr);

    // Shows the rows of `query` (none for nullptr); the query must outlive the binding.
    void bind(VehicleQuery* query);

    // Whether the vehicle with a key is marked; an empty test: none is.
    using MarkTest = std::function<bool(std::int64_t key)>;
    // The marks the check column shows from now on.
    void showMarks(MarkTest marked);
    // The marks changed: paint them again.
    void marksChanged();

    void enableCheckColumn();
    bool checkColumnEnabled() const { return checkColumn_; }
    bool currentRowChecked() const;
    bool hasCurrentRow() const;
    bool keyChecked(std::int64_t key) const { return marked_ && marked_(key); }

    // The picture drawn, stretched, in the photo column of a row with a first photo.
    void setPhotoIcon(const QPixmap& icon);
    const QPixmap& photoIcon() const { return photoIcon_; }

    VehicleGridModel& vehicleModel() const { return *model_; }

signals:
    // The user asks to toggle the current row's mark: the check handler.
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
    void askToggle();
    void setUpColumns();

    VehicleQuery* query_ = nullptr;
    VehicleGridModel* model_;
    MarkTest marked_;
    bool checkColumn_ = false;
    bool following_ = false;
    QPixmap photoIcon_;
};

} // namespace kobrenta
