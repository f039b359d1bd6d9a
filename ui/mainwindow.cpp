#include "ui/mainwindow.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/error.h"
#include "base/paths.h"
#include "controls/fieldformat.h"
#include "controls/vehiclegrid.h"
#include "stock/extraction.h"
#include "ui/look.h"
#include "ui/messageboxes.h"
#include "ui/photodialog.h"
#include "ui/progresspanel.h"
#include "ui/resultpage.h"
#include "ui/selection.h"
#include "ui/settingspage.h"
#include "ui/vehiclepage.h"
#include "ui/windowsend.h"
#include "workflow/errorboundary.h"
#include "workflow/feedstep.h"
#include "workflow/leftovers.h"
#include "workflow/sendlock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <optional>

namespace kobrenta {
namespace {

char systemDecimalPoint() {
    return QLocale::system().decimalPoint().at(0).toLatin1();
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
    setFont(look::windowFont());
    buildPages();
    buildHiddenCommands();
    watchSettingsPageFocus();
    photoDialog_ = new PhotoDialog(feedback_, this);
    createSend();
}

MainWindow::~MainWindow() {
    // Destroying the pages moves the focus; the watch must not look at a page half gone.
    disconnect(focusWatch_);
    send_.reset();
    // The controls observe the query: they go before it does.
    releaseStock();
    delete pages_;
}

void MainWindow::buildPages() {
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(pages_); // fills the window: no menu, tool or status bar
    // A click on a tab takes the focus, so a page is left (and the settings saved) when the
    // user switches pages after working in it, and entering a page focuses none of its
    // controls.
    pages_->tabBar()->setFocusPolicy(Qt::StrongFocus);
    vehiclePage_ = new VehiclePage(
        feedback_, [this] { return state_.settings.selectionLimit; }, systemDecimalPoint());
    pages_->addTab(vehiclePage_, QString::fromUtf8("Příprava inzerce Kobrenta"));
    settingsPage_ = new SettingsPage;
    pages_->addTab(settingsPage_, QString::fromUtf8("Nastavení parametrů"));
    resultPage_ = new ResultPage;
    pages_->addTab(resultPage_, QString::fromUtf8("Průběh zpracování"));
    connect(vehiclePage_, &VehiclePage::photosRequested, this, &MainWindow::showPhotos);
    connect(vehiclePage_, &VehiclePage::sendRequested, this, &MainWindow::sendToAdServer);
    connect(vehiclePage_, &VehiclePage::closeRequested, this, &MainWindow::close);
    connect(&vehiclePage_->progressPanel(), &ProgressPanel::stopClicked, this,
            &MainWindow::stopSend);
    connect(resultPage_, &ResultPage::closeClicked, this, &MainWindow::close);
    connect(settingsPage_, &SettingsPage::limitExited, this, &MainWindow::applySelectionLimit);
    connect(settingsPage_, &SettingsPage::saveAndCloseClicked, this,
            &MainWindow::saveSettingsAndClose);
}

// The steps behind the visible commands, as buttons that are never shown, on the pages
// where the dealer's screens had them.
void MainWindow::buildHiddenCommands() {
    struct Hidden {
        QWidget* page;
        const char* name;
        const char* caption;
        void (MainWindow::*command)();
    };
    const Hidden hidden[] = {
        {vehiclePage_, "Button1", "Vytvoř databázi", &MainWindow::createExportTable},
        {vehiclePage_, "Button4", "Vytvoř databází", &MainWindow::createExportTable},
        {settingsPage_, "Button9", "Vytvoř databází", &MainWindow::createExportTable},
        {vehiclePage_, "Button2", "Načti data", &MainWindow::reloadStock},
        {vehiclePage_, "Button3", "Vytvoř ASCII", &MainWindow::writeInterchangeFile},
        {vehiclePage_, "BitBtn2", "Generuj XML", &MainWindow::writeFeed},
        {vehiclePage_, "ButtonAktual", "Aktual", &MainWindow::refreshPhotoRecords},
        {vehiclePage_, "ButtonFTP", "načti FTP", &MainWindow::listPhotoHost},
        {vehiclePage_, "Button5", "Odešli XML", &MainWindow::uploadFeed},
    };
    for (const Hidden& command : hidden) {
        QPushButton* button = look::addButton(command.page, command.name, command.caption, QRect());
        connect(button, &QPushButton::clicked, this, command.command);
        button->hide();
    }
}

VehicleQuery* MainWindow::query() const {
    return stock_ ? &stock_->query() : nullptr;
}

const Marks* MainWindow::marks() const {
    return stock_ ? &stock_->marks() : nullptr;
}

VehicleSelection& MainWindow::selection() const {
    return vehiclePage_->selection();
}

VehicleGrid& MainWindow::grid() const {
    return vehiclePage_->grid();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!activated_) {
        // After the first paint, so the dealer sees the window while the stock loads.
        QMetaObject::invokeMethod(this, &MainWindow::startRun, Qt::QueuedConnection);
    }
}

void MainWindow::startRun() {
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
    grid().setPhotoIcon(QPixmap(toQString(state_.directories.photoIcon + "Foto.bmp")));
    try {
        loadStartSettings(state_);
    } catch (...) {
        settingsPage_->showSettings(state_.settings);
        throw;
    }
    settingsPage_->showSettings(state_.settings);
    selection().clearLimitWarning();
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
    vehiclePage_->bind(*stock_);
}

// A load that fails leaves the table as it was (the loader rolls back); its marks are still
// read back, so the count and the check column agree with what a send would take.
void MainWindow::loadStockAndMarks() {
    grid().enableCheckColumn();
    std::optional<Error> failure;
    std::size_t restored = 0;
    {
        UpdatesSuspended suspended(stock_->query());
        failure = failureOf([&] { restored = loadStock(state_, *stock_).restored; });
    }
    refreshCounts();
    if (failure) {
        throw *failure;
    }
    if (restored > 0) {
        feedback_.inform(informationTitle(), restoredText(restored));
    }
}

void MainWindow::releaseStock() {
    if (!stock_) {
        return;
    }
    vehiclePage_->release();
    stock_.reset();
}

void MainWindow::refreshCounts() {
    selection().refreshSelectedCount();
    selection().refreshTotalCount();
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

// The query and the table close with the window. A send that is running is stopped first
// and the window closes when it has ended, so the send never works on a closed table.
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
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::showPhotos() {
    if (VehicleQuery* vehicles = query()) {
        photoDialog_->openFor(*vehicles);
    }
}

void MainWindow::createSend() {
    SendControls controls{this, &vehiclePage_->progressPanel(), resultPage_,
                          [this] { pages_->setCurrentIndex(2); }};
    send_ = std::make_unique<WindowSend>(feedback_, controls);
}

void MainWindow::sendToAdServer() {
    runSendCommand([this] {
        send_->send(liveSendSettings(), stock_ ? stock_->marks().count() : 0,
                    [this] { writeLiveFeed(); });
    });
}

void MainWindow::uploadFeed() {
    runSendCommand([this] { send_->upload(liveSendSettings()); });
}

void MainWindow::stopSend() {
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
    return sendSettingsOf(liveState(), systemDecimalPoint());
}

void MainWindow::writeLiveFeed() {
    if (!stock_) {
        openStock();
    }
    const RunState live = liveState();
    writeFeedStep(live, *stock_, feedSettingsOf(live.settings), feedback_);
}

void MainWindow::createTable() {
    if (!stock_) {
        openStock();
    }
    stock_->createTable();
    refreshCounts();
}

void MainWindow::createExportTable() {
    guarded([this] { createTable(); });
}

// As at start, the marks are read back from OZNACENO after the load, so that the count and
// the check column agree with what a send takes.
void MainWindow::reloadStock() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        if (!stock_) {
            openStock();
        }
        BusyCursor busy(feedback_);
        selection().unfiltered([this] { loadStockAndMarks(); });
    });
}

void MainWindow::writeInterchangeFile() {
    guarded([this] {
        {
            BusyCursor busy(feedback_);
            extractStock(state_.directories, state_.aliases);
        }
        feedback_.inform(noticeTitle(), cp1250::fromUtf8("Soubor ASCII_DLumo.TXT byl vytvořen."));
    });
}

void MainWindow::writeFeed() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        writeLiveFeed();
    });
}

void MainWindow::refreshPhotoRecords() {
    guarded([this] {
        const StepLock lock(state_.directories.program);
        const RunState live = liveState();
        photoHostNames_ = refreshPhotoRecordsStep(live, feedSettingsOf(live.settings));
    });
}

// The listing names the photo host and the client as the last refresh read them; without
// one it refreshes first.
void MainWindow::listPhotoHost() {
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

void MainWindow::saveSettingsAndClose() {
    saveSettings();
    close();
}

void MainWindow::saveSettings() {
    guarded([this] {
        kobrenta::saveSettings(fsPath(state_.directories.program + kSettingsFileName),
                               liveSettings());
    });
}

// The limit keeps its value when the text is no whole number; the text stays in the box.
void MainWindow::applySelectionLimit() {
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
                saveSettings();
            }
        });
}

// An error ends the command and is shown by the general error report; the window goes on.
void MainWindow::guarded(const std::function<void()>& action) {
    kobrenta::guarded(action, errorReportOf(feedback_), query());
}

} // namespace kobrenta
