#pragma once

// The main window (Form_dLumo) with its three pages: the vehicles, the settings and the
// progress of a send. It owns the run: the run state, the export table with its vehicle
// query, the selection. The start sequence runs once, when the window is first shown; a
// step that fails shows its error and leaves the window usable with the table as it was.
// Every control carries its component name as its object name. A QMainWindow, so that
// assistive technology meets the application's window (a frame), not a filler.

#include "feed/photolists.h"
#include "workflow/send.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kobrenta {

class DbNavigator;
class DbMemo;
class DbText;
class PhotoDialog;
class SettingsPage;
class VehicleGrid;
class VehicleSelection;
class WindowFeedback;
class WindowSend;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `programDir` is the program directory (windows-1250, ending in "/").
    MainWindow(std::string programDir, WindowFeedback& feedback, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The handlers, by their component names.
    void FormCreate();
    void FormActivate();
    void Button7Click();
    void Button8Click();
    void Button6Click();
    void SpeedButtonVybraneClick(bool pressed);
    void BitBtnFOTOClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void BitBtn2Click();
    void ButtonAktualClick();
    void ButtonFTPClick();
    void Button5Click();
    void BitBtnStopClick();
    void BitBtnUlozClick();
    void TabSheet2Exit();
    void KComboBoxMaxModuluExit();

    // Whether the start sequence has run (to its end or to a failed step).
    bool started() const { return started_; }
    const RunState& runState() const { return state_; }
    // The export table's query; nullptr until the start sequence opened it.
    VehicleQuery* query() const;
    // The marks of the open stock; nullptr until the start sequence opened it.
    const Marks* marks() const;
    // The settings as the settings page holds them now (the live settings).
    Settings liveSettings() const;
    VehicleSelection& selection() const { return *selection_; }
    PhotoDialog& photoDialog() const { return *photoDialog_; }
    WindowSend& windowSend() const { return *send_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildVehiclePage();
    void connectSelection();
    void buildHeader(QWidget* page);
    void buildCounts(QWidget* band);
    void buildDetail(QWidget* page);
    DbText* addDetailText(QWidget* panel, DbText* text, const QRect& where, const QFont& font);
    void buildDetailValues(QWidget* panel);
    void buildFlagBoxes(QWidget* panel);
    void buildCommands(QWidget* page);
    void buildHiddenCommands(QWidget* page, QWidget* settingsPage);
    QWidget* buildProgressPage();
    void buildProgressPanel(QWidget* page);
    void watchSettingsPageFocus();
    void runStartSequence();
    void loadStockAndMarks();
    void tellTakeover(const TakeoverReport& takeover);
    void openStock();
    void bindStock();
    void releaseStock();
    void refreshCounts();
    void saveSettings();
    void createTable();
    void guarded(const std::function<void()>& action);
    void createSend();
    void runSendCommand(const std::function<void()>& command);
    RunState liveState() const;
    SendSettings liveSendSettings() const;
    void writeLiveFeed();
    QPushButton* addButton(QWidget* parent, const char* name, const char* caption, QRect where,
                           bool bold = false);

    std::string programDir_;
    WindowFeedback& feedback_;
    RunState state_;
    std::unique_ptr<OpenStock> stock_;
    bool activated_ = false;
    bool started_ = false;

    QTabWidget* pages_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    QMetaObject::Connection focusWatch_;
    VehicleGrid* grid_ = nullptr;
    DbNavigator* navigator_ = nullptr;
    QLabel* totalCount_ = nullptr;
    QLabel* selectedCount_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    std::array<QCheckBox*, 4> flagBoxes_{};
    std::vector<DbText*> detailTexts_;
    DbMemo* equipment_ = nullptr;
    QPushButton* closeProgress_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QWidget* resultFrame_ = nullptr;
    VehicleSelection* selection_ = nullptr;
    PhotoDialog* photoDialog_ = nullptr;
    std::unique_ptr<WindowSend> send_;
    std::optional<PhotoHostNames> photoHostNames_; // of the last photo records refresh
    bool closeAfterSend_ = false;
};

} // namespace kobrenta
