#pragma once

// The main window (Form_dLumo): the three pages (the vehicles, the settings, the result of a
// send) composed in a tab widget, and the run they work on: the run state, the export table
// with its vehicle query, the start sequence and the commands of the run. The start sequence
// runs once, when the window is first shown; a step that fails shows its error and leaves
// the window usable with the table as it was. A QMainWindow, so that assistive technology
// meets the application's window (a frame), not a filler.

#include "feed/photolists.h"
#include "workflow/send.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTabWidget;

namespace kobrenta {

class PhotoDialog;
class ResultPage;
class SettingsPage;
class VehicleGrid;
class VehiclePage;
class VehicleSelection;
class WindowFeedback;
class WindowSend;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `programDir` is the program directory (windows-1250, ending in "/").
    MainWindow(std::string programDir, WindowFeedback& feedback, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start sequence, once: it runs when the window is first shown.
    void startRun();

    // The commands of the run. Each ends its own errors: they are shown and the window goes
    // on.
    void showPhotos();           // "Zobraz FOTO", a double click on a vehicle
    void sendToAdServer();       // "Odeslat inzerci na Kobrenta"
    void uploadFeed();           // "Odešli XML": the upload step alone
    void stopSend();             // STOP
    void createExportTable();    // "Vytvoř databázi"
    void reloadStock();          // "Načti data"
    void writeInterchangeFile(); // "Vytvoř ASCII"
    void writeFeed();            // "Generuj XML"
    void refreshPhotoRecords();  // "Aktual"
    void listPhotoHost();        // "načti FTP"
    // The settings page's controls into the settings file; when the page is left, and by
    // "Zavřít -  ULOŽIT NASTAVENÍ" before the window closes.
    void saveSettings();
    void saveSettingsAndClose();
    // The limit's combo box was left: its number becomes the run's limit.
    void applySelectionLimit();

    // Whether the start sequence has run (to its end or to a failed step).
    bool started() const { return started_; }
    const RunState& runState() const { return state_; }
    // The export table's query; nullptr until the start sequence opened it.
    VehicleQuery* query() const;
    // The marks of the open stock; nullptr until the start sequence opened it.
    const Marks* marks() const;
    // The settings as the settings page holds them now (the live settings).
    Settings liveSettings() const;
    VehicleSelection& selection() const;
    PhotoDialog& photoDialog() const { return *photoDialog_; }
    WindowSend& windowSend() const { return *send_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPages();
    void buildHiddenCommands();
    void watchSettingsPageFocus();
    void createSend();
    VehicleGrid& grid() const;
    void runStartSequence();
    void loadStockAndMarks();
    void tellTakeover(const TakeoverReport& takeover);
    void openStock();
    void releaseStock();
    void refreshCounts();
    void createTable();
    void guarded(const std::function<void()>& action);
    void runSendCommand(const std::function<void()>& command);
    RunState liveState() const;
    SendSettings liveSendSettings() const;
    void writeLiveFeed();

    std::string programDir_;
    WindowFeedback& feedback_;
    RunState state_;
    std::unique_ptr<OpenStock> stock_;
    bool activated_ = false;
    bool started_ = false;

    QTabWidget* pages_ = nullptr;
    VehiclePage* vehiclePage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    ResultPage* resultPage_ = nullptr;
    QMetaObject::Connection focusWatch_;
    PhotoDialog* photoDialog_ = nullptr;
    std::unique_ptr<WindowSend> send_;
    std::optional<PhotoHostNames> photoHostNames_; // of the last photo records refresh
    bool closeAfterSend_ = false;
};

} // namespace kobrenta
