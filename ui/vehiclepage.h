#pragma once

// The vehicle page (TabSheet1): the header band with the logo, the two counts, the title, the
// navigator and the progress panel of an upload; the grid of the export table's vehicles;
// the detail panel of the current vehicle; and the commands beside it. The page owns the
// selection of the vehicles and carries out the marking commands itself; what concerns the
// run (the photos, the send, closing) it asks of the window by its signals. Every control
// carries its component name as its object name.

#include "controls/dbcontrols.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kobrenta {

class DbMemo;
class DbNavigator;
class OpenStock;
class ProgressPanel;
class VehicleGrid;
class VehicleSelection;
class WindowFeedback;

class VehiclePage : public QWidget {
    Q_OBJECT
public:
    // `selectionLimit` gives the limit of marked vehicles at the moment of asking; the
    // progress panel shows its figures with `decimalPoint`.
    VehiclePage(WindowFeedback& feedback, std::function<int()> selectionLimit, char decimalPoint,
                QWidget* parent = nullptr);

    // Binds every control of the page to the stock's query and marks, which stay open while
    // they are bound.
    void bind(OpenStock& stock);
    // Lets go of the query: its controls go before it does.
    void release();

    VehicleGrid& grid() const { return *grid_; }
    VehicleSelection& selection() const { return *selection_; }
    ProgressPanel& progressPanel() const { return *progressPanel_; }

    // The commands of the page ("Označ řádek", "Vyber vše", "Zruš značky", "Jen vybrané").
    void toggleCurrentMark();
    void markAll();
    void clearMarks();
    void showOnlyMarked(bool on);

signals:
    // "Zobraz FOTO" or a double click on a vehicle.
    void photosRequested();
    // "Odeslat inzerci na Kobrenta".
    void sendRequested();
    // "Zavřít".
    void closeRequested();

private:
    void connectSelection();
    void refreshQuery();
    void buildHeader(char decimalPoint);
    void buildCounts(QWidget* band);
    void buildDetail();
    DbText* addDetailText(QWidget* panel, DbText* text, const QRect& where, const QFont& font);
    void buildDetailValues(QWidget* panel);
    void buildFlagBoxes(QWidget* panel);
    void buildCommands();

    WindowFeedback& feedback_;
    VehicleQuery* query_ = nullptr;
    VehicleGrid* grid_ = nullptr;
    DbNavigator* navigator_ = nullptr;
    QLabel* totalCount_ = nullptr;
    QLabel* selectedCount_ = nullptr;
    ProgressPanel* progressPanel_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    std::array<QCheckBox*, 4> flagBoxes_{};
    std::vector<DbText*> detailTexts_;
    DbMemo* equipment_ = nullptr;
    VehicleSelection* selection_ = nullptr;
};

} // namespace kobrenta
