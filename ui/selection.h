#pragma once

// Vehicle selection on the vehicle page: the commands on the marks of the open stock (which
// keeps them and writes them through to the table), the grid told what to paint, the two
// count labels, the one limit warning of a run, the filter that lists only the marked
// vehicles, and the four flag boxes of the current vehicle.

#include "controls/dbcontrols.h"

#include <QObject>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kobrenta {

class OpenStock;
class VehicleGrid;
class WindowFeedback;

struct SelectionControls {
    VehicleGrid* grid = nullptr;
    QLabel* totalCount = nullptr;    // Label15
    QLabel* selectedCount = nullptr; // Label16
    QPushButton* filterButton = nullptr;
    // LPG, METALIZA, SERVIS_KN, PRV_MAJITEL
    std::array<QCheckBox*, 4> flagBoxes{};
};

class VehicleSelection : public QObject, public QueryBinding {
    Q_OBJECT
public:
    VehicleSelection(SelectionControls controls, WindowFeedback& feedback,
                     std::function<int()> selectionLimit, QObject* parent = nullptr);

    // Works on the query and the marks of `stock` from now on, sets the query's filter and
    // shows the marks in the grid; nullptr lets go.
    void attach(OpenStock* stock);

    void clearLimitWarning() { limitWarned_ = false; }
    bool limitWarned() const { return limitWarned_; }
    bool filtered() const { return filtered_; }

    // Runs `action` over every vehicle, the filter lifted meanwhile (it lists only checked
    // vehicles, and a load must find every row); the filter's list comes back afterwards,
    // also when `action` throws.
    void unfiltered(const std::function<void()>& action);

    void checkHandler();
    void toggleCurrent();      // "Označ řádek"
    void markAll();            // "Vyber vše"
    void clearMarks();         // "Zruš značky"
    void setFiltered(bool on); // "Jen vybrané"
    void flagClicked(int box);
    // The navigator's "Smazat" and Ctrl+Delete, after the question.
    void deleteCurrent();

    void refreshSelectedCount();
    void refreshTotalCount();

private:
    void showRecord() override;
    bool hasCurrent() const;
    void reopen();
    void guarded(const std::function<void()>& action);

    SelectionControls controls_;
    WindowFeedback& feedback_;
    std::function<int()> selectionLimit_;
    OpenStock* stock_ = nullptr;
    VehicleQuery* query_ = nullptr;
    bool limitWarned_ = false;
    bool filtered_ = false;
};

} // namespace kobrenta
