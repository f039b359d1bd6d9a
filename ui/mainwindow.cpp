#include "ui/mainwindow.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "controls/dbcontrols.h"
#include "controls/dbnavigator.h"
#include "controls/fieldformat.h"
#include "controls/vehiclegrid.h"
#include "stock/extraction.h"
#include "ui/messageboxes.h"
#include "ui/photodialog.h"
#include "ui/selection.h"
#include "ui/settingspage.h"
#include "ui/windowsend.h"
#include "workflow/feedstep.h"
#include "workflow/leftovers.h"
#include "workflow/sendlock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <optional>

namespace kobrenta {
namespace {

// The dealer's screens were laid out for an 11-pixel sans serif; DejaVu Sans carries every
// Czech letter where the original face is missing.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

} // namespace

MainWindow::MainWindow(std::string programDir, WindowFeedback& feedback, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint)
    , programDir_(std::move(programDir))
    , feedback_(feedback) {
    setObjectName(QStringLiteral("Form_dLumo"));
    setWindowTitle(QString::fromUtf8("Exportní modul pro inzertni server  Kobrenta"));
    setFixedSize(798, 586);
    setFont(windowFont());
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(pages_); // fills the window: no menu, tool or status bar
    // A click on a tab takes the focus, so a page is left (and the settings saved) when the
    // user switches pages after working in it, and entering a page focuses none of its
    // controls.
    pages_->tabBar()->setFocusPolicy(Qt::StrongFocus);
    QWidget* vehicles = buildVehiclePage();
    pages_->addTab(vehicles, QString::fromUtf8("Příprava inzerce Kobrenta"));
    settingsPage_ = new SettingsPage;
    pages_->addTab(settingsPage_, QString::fromUtf8("Nastavení parametrů"));
    pages_->addTab(buildProgressPage(), QString::fromUtf8("Průběh zpracování"));
    buildHiddenCommands(vehicles, settingsPage_);
    connect(settingsPage_, &SettingsPage::limitExited, this, &MainWindow::KComboBoxMaxModuluExit);
    connect(settingsPage_, &SettingsPage::saveAndCloseClicked, this, &MainWindow::BitBtnUlozClick);
    watchSettingsPageFocus();
    photoDialog_ = new PhotoDialog(feedback_, this);
    createSend();
    FormCreate();
}

MainWindow::~MainWindow() {
    // Destroying the pages moves the focus; the watch must not look at a page half gone.
    disconnect(focusWatch_);
    send_.reset();
    // The controls observe the query: they go before it does.
    releaseStock();
    delete pages_;
}

void MainWindow::FormCreate() {
    closeProgress_->setEnabled(false);
}

VehicleQuery* MainWindow::query() const {
    return stock_ ? &stock_->query() : nullptr;
}

const Marks* MainWindow::marks() const {
    return stock_ ? &stock_->marks() : nullptr;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!activated_) {
        // After the first paint, so the dealer sees the window while the stock loads.
        QMetaObject::invokeMethod(this, &MainWindow::FormActivate, Qt::QueuedConnection);
    }
}

void MainWindow::FormActivate() {
    if (activated_) {
        return;
    }
    activated_ = true;
    guarded([this] { runStartSequence(); });
    started_ = true;
}

void MainWindow::runStartSequence() {
    BusyCursor busy(feedback_);
    state_ = readStartFiles(programDir_);
    settingsPage_->showTransferMode(state_.transferMode);
    // A missing Foto.bmp leaves the photo column empty rather than failing every paint.
    grid_->setPhotoIcon(QPixmap(toQString(state_.directories.photoIcon + "Foto.bmp")));
    try {
        loadStartSettings(state_);
    } catch (...) {
        settingsPage_->showSettings(state_.settings);
        throw;
    }
    settingsPage_->showSettings(state_.settings);
    selection_->clearLimitWarning();
    StepLock lock(state_.directories.program);
    removeLeftovers(state_, lock);
    tellTakeover(takeOverEarlierTable(state_));
    openStock();
    loadStockAndMarks();
}

void MainWindow::tellTakeover(const TakeoverReport& takeover) {
    if (!takeover.information.empty()) {
        feedback_.inform(informationTitle(), takeover.information);
    }
    if (!takeover.failure.empty()) {
        feedback_.reportError(takeover.failure);
    }
}

void MainWindow::openStock() {
    stock_ = std::make_unique<OpenStock>(state_);
    bindStock();
}

// A load that fails leaves the table as it was (the loader rolls back); its marks are still
// read back, so the count and the check column agree with what a send would take.
void MainWindow::loadStockAndMarks() {
    grid_->enableCheckColumn();
    std::optional<Error> failure;
    std::size_t restored = 0;
    {
        UpdatesSuspended suspended(stock_->query());
        try {
            restored = loadStock(state_, *stock_).restored;
        } catch (const Error& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = Error(cp1250::fromUtf8(error.what()));
        }
    }
    refreshCounts();
    if (failure) {
        throw *failure;
    }
    if (restored > 0) {
        feedback_.inform(informationTitle(), restoredText(restored));
    }
}

void MainWindow::bindStock() {
    VehicleQuery* query = &stock_->query();
    grid_->bind(query);
    navigator_->bind(query);
    for (DbText* text : detailTexts_) {
        text->bind(query);
    }
    equipment_->bind(query);
    selection_->attach(stock_.get());
}

void MainWindow::releaseStock() {
    if (!stock_) {
        return;
    }
    selection_->attach(nullptr);
    equipment_->bind(nullptr);
    for (DbText* text : detailTexts_) {
        text->bind(nullptr);
    }
    navigator_->bind(nullptr);
    grid_->bind(nullptr);
    stock_.reset();
}

void MainWindow::refreshCounts() {
    selection_->refreshSelectedCount();
    selection_->refreshTotalCount();
}

// The import address is the run's own, not a control's: the one the last send composed, or
// the one the settings file held at start while there was no send.
Settings MainWindow::liveSettings() const {
    Settings live = settingsPage_->values(state_.settings);
    if (send_ && !send_->lastImportAddress().empty()) {
        live.importAddress = send_->lastImportAddress();
    }
    return live;
}

// FormClose: the query and the table close with the window. A send that is running is
// stopped first and the window closes when it has ended, so the send never works on a
// closed table.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (send_->running()) {
        closeAfterSend_ = true;
        send_->stop();
        event->ignore();
        return;
    }
    releaseStock();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && pages_->currentIndex() == 0) {
        BitBtn4Click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::Button7Click() {
    selection_->toggleCurrent();
}

void MainWindow::Button8Click() {
    selection_->markAll();
}

void MainWindow::Button6Click() {
    selection_->clearMarks();
}

void MainWindow::SpeedButtonVybraneClick(bool pressed) {
    selection_->setFiltered(pressed);
}

void MainWindow::BitBtnFOTOClick() {
    if (VehicleQuery* vehicles = query()) {
        photoDialog_->openFor(*vehicles);
    }
}

void MainWindow::createSend() {
    SendControls controls{this, progressPanel_, resultFrame_, closeProgress_,
                          [this] { pages_->setCurrentIndex(2); }};
    send_ = std::make_unique<WindowSend>(feedback_, controls,
                                         QLocale::system().decimalPoint().at(0).toLatin1());
}

void MainWindow::BitBtn3Click() {
    runSendCommand([this] {
        send_->send(liveSendSettings(), stock_ ? stock_->marks().count() : 0,
                    [this] { writeLiveFeed(); });
    });
}

void MainWindow::Button5Click() {
    runSendCommand([this] { send_->upload(liveSendSettings()); });
}

void MainWindow::BitBtnStopClick() {
    send_->stop();
}

// A close asked for during the command comes when the command is over.
void MainWindow::runSendCommand(const std::function<void()>& command) {
    guarded(command);
    if (closeAfterSend_ && !send_->running()) {
        closeAfterSend_ = false;
        close();
    }
}

// The settings as the pages hold them now, saved or not.
RunState MainWindow::liveState() const {
    RunState live = state_;
    live.settings = liveSettings();
    return live;
}

SendSettings MainWindow::liveSendSettings() const {
    return sendSettingsOf(liveState(), QLocale::system().decimalPoint().at(0).toLatin1());
}

void MainWindow::writeLiveFeed() {
    if (!stock_) {
        openStock();
    }
    const RunState live = liveState();
    writeFeedStep(live, *stock_, feedSettingsOf(live.settings), feedback_);
}

void MainWindow::BitBtn4Click() {
    close();
}

void MainWindow::createTable() {
    if (!stock_) {
        openStock();
    }
    stock_->createTable();
    refreshCounts();
}

void MainWindow::Button1Click() {
    guarded([this] { createTable(); });
}

// As at start, the marks are read back from OZNACENO after the load, so that the count and
// the check column agree with what a send takes.
void MainWindow::Button2Click() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        if (!stock_) {
            openStock();
        }
        BusyCursor busy(feedback_);
        selection_->unfiltered([this] { loadStockAndMarks(); });
    });
}

void MainWindow::Button3Click() {
    guarded([this] {
        {
            BusyCursor busy(feedback_);
            extractStock(state_.directories, state_.aliases);
        }
        feedback_.inform(cp1250::fromUtf8("Upozornění ..."),
                         cp1250::fromUtf8("Soubor ASCII_DLumo.TXT byl vytvořen."));
    });
}

void MainWindow::BitBtn2Click() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        writeLiveFeed();
    });
}

void MainWindow::ButtonAktualClick() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        const RunState live = liveState();
        photoHostNames_ = refreshPhotoRecordsStep(live, feedSettingsOf(live.settings));
    });
}

// The listing names the photo host and the client as the last refresh read them; without
// one it refreshes first.
void MainWindow::ButtonFTPClick() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        const RunState live = liveState();
        const FeedSettings settings = feedSettingsOf(live.settings);
        if (!photoHostNames_) {
            photoHostNames_ = refreshPhotoRecordsStep(live, settings);
        }
        listPhotoHostStep(live, *photoHostNames_, settings, feedback_);
    });
}

void MainWindow::BitBtnUlozClick() {
    saveSettings();
    close();
}

void MainWindow::TabSheet2Exit() {
    saveSettings();
}

void MainWindow::saveSettings() {
    guarded([this] {
        kobrenta::saveSettings(fsPath(state_.directories.program + kSettingsFileName),
                               liveSettings());
    });
}

// The limit keeps its value when the text is no whole number; the text stays in the box.
void MainWindow::KComboBoxMaxModuluExit() {
    guarded([this] {
        state_.settings.selectionLimit =
            parseSelectionLimit(fromQString(settingsPage_->limitText()));
    });
}

// Watches the focus leave the settings page for another control of this window.
void MainWindow::watchSettingsPageFocus() {
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            const bool left = old != nullptr && settingsPage_->isAncestorOf(old);
            const bool outside =
                now != nullptr && now->window() == this && !settingsPage_->isAncestorOf(now);
            if (left && outside) {
                TabSheet2Exit();
            }
        });
}

// An error ends the command and is shown by the general error report; the window goes on.
void MainWindow::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        feedback_.reportError(error.what());
    } catch (const std::exception& error) {
        feedback_.reportError(cp1250::fromUtf8(error.what()));
    }
}

} // namespace kobrenta
