// The main window on a demo installation: the start sequence, marking, the counts and the
// limit warning, the filter, the flag boxes, deleting, and the settings page's saves.

#include "base/paths.h"
#include "controls/vehiclegrid.h"
#include "store/exporttable.h"
#include "tests/support/lockholder.h"
#include "tests/support/testutil.h"
#include "tests/ui/objectnames.h"
#include "tests/ui/uifixture.h"
#include "ui/photodialog.h"
#include "ui/selection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace kobrenta;
using namespace kobrenta::test;

namespace {

// The spaces are part of the count labels' text. Tests compare the number followed by the suffix,
// e.g. QString::number(3) + kSelected.
const QString kSelected = QString::fromUtf8("   vybráno ");
const QString kTotal = QStringLiteral("    celkem ");
const QString kWarningTitle = QString::fromUtf8("Varování ...");

// Builds the exact warning text for a limit; for example, limitWarning(2) contains "(max. 2)".
QString limitWarning(int limit) {
    return QString::fromUtf8("POZOR - Došlo k překročení přednastaveného limitu počtu (max. ") +
           QString::number(limit) + QString::fromUtf8(") vozidel pro odeslání na Kobrenta");
}

// Dereferences without a null check, so every caller relies on the window having a VehicleGrid
// named names::kGrid.
VehicleGrid& gridOf(const MainWindow& window) {
    return *window.findChild<VehicleGrid*>(QString::fromLatin1(names::kGrid));
}

// qFatal aborts the whole test binary when a name is missing, so a renamed control stops every
// later test instead of failing only one.
template <typename T = QAbstractButton> T& child(const QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return *found;
}

// Uses the QAbstractButton form of child, so the named control must be a button.
void click(const QWidget& window, const char* name) {
    child(window, name).click();
}

// OZNACENO of every row of the table, as the file holds it (filter or not).
std::vector<bool> storedMarks(const MainWindow& window) {
    // Opens the table file directly instead of going through the window's query. The result
    // therefore includes rows hidden by the "Jen vybrané" filter and shows only what has reached
    // the file.
    ExportTable table(fsPath(window.runState().directories.exportTable));
    std::vector<bool> marks;
    table.forEachRecord(
        [&](const ExportRecord& record) { marks.push_back(record.isYes("OZNACENO")); });
    return marks;
}

// Counts the true entries of a storedMarks result, i.e. the marks actually written to the table.
int countTrue(const std::vector<bool>& marks) {
    return static_cast<int>(std::count(marks.begin(), marks.end(), true));
}

// Matches on the title only, so any message or question titled "Varování ..." counts, whatever its
// text.
int warningsIn(const RecordingFeedback& feedback) {
    int count = 0;
    for (const auto& message : feedback.messages) {
        count += message.title == kWarningTitle ? 1 : 0;
    }
    return count;
}

// Clicks the vertical header at half its width, 4 pixels below the row's top edge. The header acts
// as the check column, so this is the mouse form of the toggle.
void clickIndicator(VehicleGrid& grid, int row) {
    QHeaderView* header = grid.verticalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->width() / 2, header->sectionViewportPosition(row) + 4));
}

// Marks the vehicles at the given positions with "Označ řádek".
void markRows(MainWindow& window, std::initializer_list<int> rows) {
    // Each row is made current first because "Označ řádek" acts on the current record.
    for (int row : rows) {
        window.query()->moveTo(static_cast<std::size_t>(row));
        click(window, names::kMarkRow);
    }
}

// A click on a page's tab, as the user switches pages.
void clickTab(const MainWindow& window, int page) {
    // A real mouse click on the tab bar moves focus the way a user's switch does. Unlike
    // setCurrentIndex, this lets the save-on-leaving tests see focus leave the settings controls.
    QTabBar* tabs = child<QTabWidget>(window, names::kPages).tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QCOMPARE(child<QTabWidget>(window, names::kPages).currentIndex(), page);
}

// Key and mouse tests need an active window. qWaitForWindowActive fails the test if activation
// does not arrive in time.
void showAndActivate(MainWindow& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void captionsAndNames();
    void startRestoresMarksAndCounts();
    void startWithMoreMarksThanTheLimitWarnsOnce();
    void startTellsOnceThatDecisionsCameBack();
    void failedSettingsLoadLeavesAnEmptyUsableWindow();
    void failedStockLoadKeepsTheTableAndItsMarks();
    void clickAndSpaceToggleAndUndo_data();
    void clickAndSpaceToggleAndUndo();
    void limitWarningComesOncePerRun();
    void markAllOverTheLimit();
    void filterListsOnlyMarkedVehicles();
    void clearMarksUnderTheFilterClearsTheWholeTable();
    void flagBoxesFollowTheCurrentVehicle();
    void deleteAsksAndForgetsTheKey();
    void escapeClosesTheWindow();
    void tabOrderFollowsTheLayout();
    void photoButtonAndDoubleClickOpenTheCurrentVehicle();
    void hiddenExtractionCommandTellsItsFile();
    void limitChangesWhenLeavingTheComboBox();
    void leavingTheSettingsPageSaves();
    void switchingPagesWithoutFocusSavesNothing();
    void closingWithoutSaveButtonSavesNothing();
    void saveButtonSavesAndCloses();
    void progressPanelCoversTheTitleAndTheNavigator();
    void reloadRebuildsTheChecksFromTheStoredMarks();
    void stepsRefuseWhileASendRuns();
};

// Builds the window without startWindow, so no start runs. Only captions, sizes and the initial
// hidden and enabled states are checked.
void WindowTest::captionsAndNames() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    MainWindow window(demo.programDir(), feedback);
    QCOMPARE(window.windowTitle(),
             QString::fromUtf8("Exportní modul pro inzertni server  Kobrenta"));
    QCOMPARE(window.size(), QSize(798, 586));
    const auto& pages = child<QTabWidget>(window, names::kPages);
    QCOMPARE(pages.tabText(0), QString::fromUtf8("Příprava inzerce Kobrenta"));
    QCOMPARE(pages.tabText(1), QString::fromUtf8("Nastavení parametrů"));
    QCOMPARE(pages.tabText(2), QString::fromUtf8("Průběh zpracování"));
    // Each pair is an object name and its expected caption. textOf reads labels and buttons alike,
    // so one loop covers both kinds.
    const std::pair<const char*, const char*> captions[] = {
        {names::kMarkRow, "Označ řádek"},
        {names::kMarkAll, "Vyber vše"},
        {names::kClearMarks, "Zruš značky"},
        {names::kOnlyMarked, "Jen vybrané"},
        {names::kShowPhotos, "  Zobraz FOTO"},
        {names::kSend, "Odeslat inzerci na Kobrenta"},
        {names::kClose, "Zavřít"},
        {names::kSaveAndClose, "Zavřít -  ULOŽIT NASTAVENÍ"},
        {names::kResultClose, "Zavřít"},
        {names::kResultAbort, "Přerušit přenos"},
        {names::kStop, "STOP"},
        {names::kCreateTable, "Vytvoř databázi"},
        {names::kCreateTableToo, "Vytvoř databází"},
        {names::kCreateTableOnSettings, "Vytvoř databází"},
        {names::kReloadStock, "Načti data"},
        {names::kWriteInterchangeFile, "Vytvoř ASCII"},
        {names::kWriteFeed, "Generuj XML"},
        {names::kRefreshPhotoRecords, "Aktual"},
        {names::kListPhotoHost, "načti FTP"},
        {names::kUploadFeed, "Odešli XML"},
        {names::kFlagLpg, "LPG"},
        {names::kFlagMetallic, "Metalíza"},
        {names::kFlagServiceBook, "Servisní kn."},
        {names::kFlagFirstOwner, "První majitel"},
        {names::kPassiveMode, "Pasivní režim přenosu"},
        {names::kDownloadPhotos, "Stahovat foto ze serveru Vendrix"},
        {names::kFirstPhotoOnly, "Odesílat jen první FOTO (přednastavení)"},
        {names::kNavFirst, "První"},
        {names::kNavPrior, "Předch"},
        {names::kNavNext, "Další"},
        {names::kNavLast, "Posled"},
        {names::kNavDelete, "Smazat"},
        {names::kNavRefresh, "Obnovit"},
        {names::kTransferredCaption, "Přeneseno:"},
        {names::kRemaining, "Čas"},
    };
    for (const auto& [name, caption] : captions) {
        QCOMPARE(textOf(window, name), QString::fromUtf8(caption));
    }
    // These commands and the progress panel exist but start hidden. findChild is dereferenced
    // directly, so a missing name crashes instead of failing.
    for (const char* hidden :
         {names::kCreateTable, names::kCreateTableToo, names::kCreateTableOnSettings,
          names::kReloadStock, names::kWriteInterchangeFile, names::kWriteFeed,
          names::kRefreshPhotoRecords, names::kListPhotoHost, names::kUploadFeed,
          names::kProgressPanel}) {
        QVERIFY2(window.findChild<QWidget*>(QString::fromLatin1(hidden))->isHidden(), hidden);
    }
    const auto& orderNumber = child<QLabel>(window, names::kOrderNumber);
    QVERIFY(orderNumber.font().bold());
    QVERIFY(orderNumber.alignment() & Qt::AlignRight);
    QVERIFY(!child(window, names::kResultClose).isEnabled());
    QVERIFY(!child(window, names::kPassiveMode).isEnabled());
    QVERIFY(!child<QLineEdit>(window, names::kFtpServer).isEnabled());
    QVERIFY(child<QLineEdit>(window, names::kFtpPassword).isHidden());
    QCOMPARE(child<QLineEdit>(window, names::kUserPassword).echoMode(), QLineEdit::Password);
}

// The first window lives in its own block and is destroyed before the second starts. The second
// start must rebuild the three marks solely from what the first window stored.
void WindowTest::startRestoresMarksAndCounts() {
    DemoInstallation demo;
    std::vector<std::int64_t> marked;
    {
        RecordingFeedback feedback;
        auto window = startWindow(demo, feedback);
        QVERIFY(feedback.errors.empty());
        QCOMPARE(textOf(*window, names::kTotalCount), QString::number(36) + kTotal);
        QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(0) + kSelected);
        markRows(*window, {1, 4, 7});
        // Keys (poradi) are recorded instead of row positions, because the second window's check
        // state is looked up by key.
        for (int row : {1, 4, 7}) {
            marked.push_back(window->query()->recordAt(static_cast<std::size_t>(row)).poradi());
        }
    }
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    QVERIFY(feedback.errors.empty());
    QCOMPARE(window->marks()->count(), std::size_t{3});
    for (std::int64_t key : marked) {
        QVERIFY(gridOf(*window).keyChecked(key));
    }
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(3) + kSelected);
    QCOMPARE(textOf(*window, names::kTotalCount), QString::number(36) + kTotal);
    QCOMPARE(countTrue(storedMarks(*window)), 3);
    QCOMPARE(warningsIn(feedback), 0);
    // A later activation (after a dialog, say) does not start again.
    markRows(*window, {8});
    // The hand-added fourth mark must survive a second startRun, and the count must stay at 4.
    window->startRun();
    QCOMPARE(window->marks()->count(), std::size_t{4});
}

// A stock list that enabled no database took every vehicle away; once it is repaired, the
// marks come back and the start says so once.
void WindowTest::startTellsOnceThatDecisionsCameBack() {
    DemoInstallation demo;
    // The list's bytes are kept so the file can be restored after it is emptied for the middle
    // run.
    const std::filesystem::path list = demo.dir() / "demo/PRG/Route_Seznam_Zobraz.ddd";
    const std::string original = test::readBytes(list);
    {
        RecordingFeedback feedback;
        auto window = startWindow(demo, feedback);
        markRows(*window, {1, 4});
    }
    // Emptying the list leaves the middle run with no vehicles, as the total count of 0 shows.
    test::writeBytes(list, "");
    {
        RecordingFeedback feedback;
        auto window = startWindow(demo, feedback);
        QCOMPARE(textOf(*window, names::kTotalCount), QString::number(0) + kTotal);
    }
    test::writeBytes(list, original);
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(2) + kSelected);
    // Exactly one message arrives: the restore notice, with no limit warning. Its number is 36
    // although only two vehicles were marked, so it counts a decision for every returning vehicle,
    // marked or not.
    QCOMPARE(feedback.messages.size(), std::size_t{1});
    QCOMPARE(feedback.messages[0].title, QString::fromUtf8("Informace ..."));
    QCOMPARE(feedback.messages[0].text,
             QString::fromUtf8("Obnoveno 36 rozhodnutí u vozidel, která se vrátila do nabídky."));
}

// Four marks are saved under the default settings, and a limit of 2 is written before the second
// start. The start warns once with limit 2, yet all four vehicles stay selected: the limit warns
// but removes no mark.
void WindowTest::startWithMoreMarksThanTheLimitWarnsOnce() {
    DemoInstallation demo;
    {
        RecordingFeedback feedback;
        auto window = startWindow(demo, feedback);
        markRows(*window, {0, 1, 2, 3});
    }
    demo.writeSettings("2");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    QCOMPARE(warningsIn(feedback), 1);
    QCOMPARE(feedback.messages.front().text, limitWarning(2));
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(4) + kSelected);
}

// A limit that is no whole number ends the start at the settings: the error is shown, the
// grid stays empty and the window stays usable.
void WindowTest::failedSettingsLoadLeavesAnEmptyUsableWindow() {
    DemoInstallation demo;
    // "abc" becomes the stored limit text, which the start's settings load rejects with one error,
    // leaving no query.
    demo.writeSettings("abc");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    QCOMPARE(feedback.errors.size(), std::size_t{1});
    QVERIFY(window->query() == nullptr);
    QCOMPARE(gridOf(*window).model()->rowCount(), 0);
    QCOMPARE(child<QComboBox>(*window, names::kSelectionLimit).currentText(),
             QStringLiteral("abc"));
    // With no query, each command must do nothing visible: the error count stays at 1 and no
    // confirmation is asked, not even for delete.
    click(*window, names::kMarkRow);
    click(*window, names::kMarkAll);
    click(*window, names::kClearMarks);
    click(*window, names::kNavDelete);
    QCOMPARE(feedback.errors.size(), std::size_t{1});
    QVERIFY(feedback.confirmations.empty());
}

// A stock that cannot be read ends the start with its error; the table stays as it was and
// its marks are still shown and counted, so the count matches what a send would take.
void WindowTest::failedStockLoadKeepsTheTableAndItsMarks() {
    DemoInstallation demo;
    {
        RecordingFeedback feedback;
        auto window = startWindow(demo, feedback);
        markRows(*window, {2, 5});
    }
    // Replaces one stock database file with bytes that are not a table, so the stock load fails
    // while the export table written by the first window stays.
    writeBytes(demo.dir().path() / "demo" / "Data" / "Prehledy.DB", "not a table");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    QCOMPARE(feedback.errors.size(), std::size_t{1});
    QVERIFY(feedback.errors.front().contains(QStringLiteral("Prehledy")));
    // The 36 rows and the two marks come from the export table kept from the first start, not from
    // the unreadable stock.
    QCOMPARE(window->query()->recordCount(), std::size_t{36});
    QCOMPARE(window->marks()->count(), std::size_t{2});
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(2) + kSelected);
    QCOMPARE(textOf(*window, names::kTotalCount), QString::number(36) + kTotal);
    // Marking still writes to the table after the failed load: the two earlier marks plus row 7
    // give 3 stored marks.
    markRows(*window, {7});
    QCOMPARE(countTrue(storedMarks(*window)), 3);
}

// A click in the check column and Space on the current row are one and the same toggle: the
// mark stored at once, the count, the limit warning.
void WindowTest::clickAndSpaceToggleAndUndo_data() {
    QTest::addColumn<bool>("bySpace");
    QTest::newRow("click in the check column") << false;
    QTest::newRow("Space on the current row") << true;
}

void WindowTest::clickAndSpaceToggleAndUndo() {
    QFETCH(bool, bySpace);
    DemoInstallation demo;
    // A limit of 0 means the first mark already exceeds it, so a single toggle exercises both
    // marking and the limit warning.
    demo.writeSettings("0");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    VehicleGrid& grid = gridOf(*window);
    // The key is taken before toggling because the grid's check state is queried by key.
    const std::int64_t key = window->query()->recordAt(2).poradi();
    const auto toggle = [&] {
        // The Space path needs grid focus and row 2 current. The click path must make row 2
        // current itself, as the position check below requires.
        if (bySpace) {
            grid.setFocus();
            window->query()->moveTo(2);
            QTest::keyClick(&grid, Qt::Key_Space);
        } else {
            clickIndicator(grid, 2);
        }
    };

    toggle();
    QCOMPARE(window->query()->position(), std::size_t{2});
    QVERIFY(grid.keyChecked(key));
    QVERIFY(window->query()->isYes("OZNACENO"));
    // storedMarks reads the file, so a true at index 2 shows the mark was written immediately, not
    // on close or send.
    QCOMPARE(storedMarks(*window)[2], true);
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(1) + kSelected);
    QCOMPARE(warningsIn(feedback), 1);
    QCOMPARE(feedback.messages.back().text, limitWarning(0));

    // The second toggle unmarks the same vehicle. The selected count returns to 0 and the stored
    // mark to false.
    toggle();
    QVERIFY(!grid.keyChecked(key));
    QCOMPARE(storedMarks(*window)[2], false);
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(0) + kSelected);
    // The grid's accessible description must mention the Space key (Mezerník) as a way to toggle.
    QVERIFY(grid.accessibleDescription().contains(QString::fromUtf8("Mezerník")));
}

// With limit 3, three marks stay within it and the fourth exceeds it, giving one warning. Further
// marks in the same run bring no second warning, and the selected count reaches 6.
void WindowTest::limitWarningComesOncePerRun() {
    DemoInstallation demo;
    demo.writeSettings("3");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    markRows(*window, {0, 1, 2});
    QCOMPARE(warningsIn(feedback), 0);
    markRows(*window, {3});
    QCOMPARE(warningsIn(feedback), 1);
    QCOMPARE(feedback.messages.back().text, limitWarning(3));
    markRows(*window, {3, 3, 4, 5});
    QCOMPARE(warningsIn(feedback), 1);
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(6) + kSelected);
}

// With limit 30 and one mark already set, "Vyber vše" marks all 36 vehicles and crosses the limit.
// It warns once rather than per vehicle, reports no error, and leaves the current row at 0.
void WindowTest::markAllOverTheLimit() {
    DemoInstallation demo;
    demo.writeSettings("30");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    markRows(*window, {5});
    click(*window, names::kMarkAll);
    QVERIFY(feedback.errors.empty());
    QCOMPARE(warningsIn(feedback), 1);
    QCOMPARE(window->marks()->count(), std::size_t{36});
    QCOMPARE(countTrue(storedMarks(*window)), 36);
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(36) + kSelected);
    QCOMPARE(window->query()->position(), std::size_t{0});
}

// With rows 3 and 9 marked, the filter lists 2 rows and the total label follows the filtered
// count. The second click lists all 36 again and changes the caption to "Zobr.všechny".
void WindowTest::filterListsOnlyMarkedVehicles() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    markRows(*window, {3, 9});
    auto& filter = child(*window, names::kOnlyMarked);
    filter.click();
    QVERIFY(filter.isChecked());
    QCOMPARE(filter.text(), QString::fromUtf8("Jen vybrané"));
    QCOMPARE(window->query()->recordCount(), std::size_t{2});
    QCOMPARE(gridOf(*window).model()->rowCount(), 2);
    QCOMPARE(textOf(*window, names::kTotalCount), QString::number(2) + kTotal);
    filter.click();
    QCOMPARE(filter.text(), QString::fromUtf8("Zobr.všechny"));
    QCOMPARE(window->query()->recordCount(), std::size_t{36});
    QCOMPARE(textOf(*window, names::kTotalCount), QString::number(36) + kTotal);
}

// The hidden vehicles lose their marks too: otherwise they would still be sent.
void WindowTest::clearMarksUnderTheFilterClearsTheWholeTable() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    markRows(*window, {0, 10, 20});
    click(*window, names::kOnlyMarked);
    // After clearing under the filter, the filtered query lists 0 rows because no vehicle is
    // marked. Removing the filter brings back all 36.
    click(*window, names::kClearMarks);
    QCOMPARE(window->marks()->count(), std::size_t{0});
    QCOMPARE(countTrue(storedMarks(*window)), 0);
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(0) + kSelected);
    QCOMPARE(window->query()->recordCount(), std::size_t{0});
    click(*window, names::kOnlyMarked);
    QCOMPARE(window->query()->recordCount(), std::size_t{36});
}

void WindowTest::flagBoxesFollowTheCurrentVehicle() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    VehicleQuery& query = *window->query();
    auto& lpg = child<QCheckBox>(*window, names::kFlagLpg);
    // Give two vehicles opposite LPG flags.
    for (auto [row, value] : {std::pair{0, "1"}, std::pair{1, "0"}}) {
        query.moveTo(static_cast<std::size_t>(row));
        query.edit();
        query.setText("LPG", value);
        query.post();
    }
    query.moveTo(0);
    QVERIFY(lpg.isChecked());
    query.moveTo(1);
    QVERIFY(!lpg.isChecked());
    QCOMPARE(query.recordAt(0).text("LPG"), std::string("1"));
    QCOMPARE(query.text("LPG"), std::string("0"));

    // Clicking the box writes through to the current record and, when read back by key, to the
    // table file.
    lpg.click();
    QCOMPARE(query.text("LPG"), std::string("1"));
    QCOMPARE(ExportTable(fsPath(window->runState().directories.exportTable))
                 .read(query.poradi())
                 ->text("LPG"),
             std::string("1"));
    auto& metal = child<QCheckBox>(*window, names::kFlagMetallic);
    // The metallic flag's starting value is not set here, so the expected text follows from it: a
    // checked box becomes "0" and an unchecked one "1".
    const bool wasMetal = metal.isChecked();
    metal.click();
    QCOMPARE(query.text("METALIZA"), std::string(wasMetal ? "0" : "1"));
}

void WindowTest::deleteAsksAndForgetsTheKey() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    markRows(*window, {4});
    const std::int64_t key = window->query()->poradi();
    // The first confirm answers No, so the record stays and 36 rows remain. The second answers
    // Yes: 35 rows remain, the key is no longer checked, and the selected count drops to 0 because
    // the deleted vehicle was the only mark.
    feedback.answers = {false, true};
    click(*window, names::kNavDelete);
    QCOMPARE(feedback.confirmations.back(), QStringLiteral("Delete record?"));
    QCOMPARE(window->query()->recordCount(), std::size_t{36});
    click(*window, names::kNavDelete);
    QCOMPARE(window->query()->recordCount(), std::size_t{35});
    QVERIFY(!gridOf(*window).keyChecked(key));
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(0) + kSelected);
    QCOMPARE(storedMarks(*window).size(), std::size_t{35});

    showAndActivate(*window);
    gridOf(*window).setFocus();
    // Ctrl+Delete on the grid asks the same confirmation. With the answers used up it is accepted,
    // giving three confirmations and 34 rows.
    QTest::keyClick(&gridOf(*window), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(feedback.confirmations.size(), std::size_t{3});
    QCOMPARE(window->query()->recordCount(), std::size_t{34});
}

void WindowTest::escapeClosesTheWindow() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    QTest::keyClick(&child(*window, names::kMarkRow), Qt::Key_Escape);
    // Escape hides the window without writing a settings file; the demo starts without one.
    QVERIFY(!window->isVisible());
    QVERIFY(!std::filesystem::exists(demo.settingsFile()));
}

// The Tab key visits the vehicle page's controls as they are laid out: the navigator in the
// header, the grid, the flag boxes beside the vehicle, then the command buttons.
void WindowTest::tabOrderFollowsTheLayout() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    QStringList visited;
    QWidget* widget = window.get();
    // The focus chain is circular, so 200 steps wrap around it. Each named, visible, enabled tab
    // stop is recorded on its first visit only.
    for (int i = 0; i < 200; ++i) {
        widget = widget->nextInFocusChain();
        const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
                             widget->isEnabled() && !widget->objectName().isEmpty();
        if (tabStop && !visited.contains(widget->objectName())) {
            visited << widget->objectName();
        }
    }
    const QStringList expected = {
        names::kNavNext,        names::kNavLast,    names::kNavDelete,    names::kNavRefresh,
        names::kGrid,           names::kFlagLpg,    names::kFlagMetallic, names::kFlagServiceBook,
        names::kFlagFirstOwner, names::kMarkRow,    names::kMarkAll,      names::kClearMarks,
        names::kOnlyMarked,     names::kShowPhotos, names::kSend,         names::kClose};
    QStringList inOrder;
    for (const QString& name : visited) {
        if (expected.contains(name)) {
            inOrder << name;
        }
    }
    // Only the expected names are compared, in visit order, so other tab stops may lie between
    // them.
    QCOMPARE(inOrder, expected);
}

void WindowTest::photoButtonAndDoubleClickOpenTheCurrentVehicle() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    VehicleGrid& grid = gridOf(*window);
    PhotoDialog& dialog = window->photoDialog();
    auto* title = dialog.findChild<QLabel*>(QString::fromLatin1(names::kPhotoTitle));
    QStringList shown;
    // A zero-delay action on the dialog records its title and then closes it, so each opening
    // leaves one entry and the dialog does not stay open.
    auto recordAndClose = [&] {
        QTimer::singleShot(0, &dialog, [&] {
            shown << title->text();
            dialog.close();
        });
    };
    window->query()->moveTo(3);
    recordAndClose();
    click(*window, names::kShowPhotos);
    // Targets row 5, column 4: the single click makes row 5 current, and the double click opens
    // the photos for it.
    const QRect row5 = grid.visualRect(grid.model()->index(5, 4));
    recordAndClose();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, row5.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, row5.center());
    QCOMPARE(shown.size(), 2);
    // ZNACKA_TYP is held as windows-1250, so it goes through utf8 before being compared with the
    // label's text.
    QCOMPARE(shown[0], utf8(window->query()->recordAt(3).text("ZNACKA_TYP")));
    QCOMPARE(shown[1], utf8(window->query()->recordAt(5).text("ZNACKA_TYP")));
    QCOMPARE(window->query()->position(), std::size_t{5});
}

void WindowTest::hiddenExtractionCommandTellsItsFile() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    const auto file = demo.dir().path() / "demo" / "PRG" / "ASCII_DLumo.TXT";
    // Removing the file first means its existence afterwards proves that this click wrote it.
    std::filesystem::remove(file);
    click(*window, names::kWriteInterchangeFile);
    QVERIFY(std::filesystem::exists(file));
    QCOMPARE(feedback.messages.back().title, QString::fromUtf8("Upozornění ..."));
    QCOMPARE(feedback.messages.back().text,
             QString::fromUtf8("Soubor ASCII_DLumo.TXT byl vytvořen."));
}

void WindowTest::limitChangesWhenLeavingTheComboBox() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    clickTab(*window, 1);
    auto& combo = child<QComboBox>(*window, names::kSelectionLimit);
    auto& name = child<QLineEdit>(*window, names::kUserName);
    struct Case {
        const char* typed;
        int limit;
        std::size_t errors;
    };
    // The cases run in order on the same window. "75" sets 75. "x7" is rejected with one error,
    // and the limit stays 75. "20" sets 20 while the error count stays at 1. Each value is taken
    // only when focus moves to the name field.
    for (const Case& c : {Case{"75", 75, 0}, Case{"x7", 75, 1}, Case{"20", 20, 1}}) {
        combo.setFocus();
        combo.setEditText(QString::fromLatin1(c.typed));
        name.setFocus();
        QCOMPARE(window->runState().settings.selectionLimit, c.limit);
        QCOMPARE(feedback.errors.size(), c.errors);
    }
}

void WindowTest::leavingTheSettingsPageSaves() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    clickTab(*window, 1);
    auto& name = child<QLineEdit>(*window, names::kUserName);
    // Focus is in the name field before the edit, so leaving page 1 for page 0 moves focus away
    // from the settings controls. Only then does the file appear.
    name.setFocus();
    name.setText(QString::fromUtf8("Novák"));
    QVERIFY(!std::filesystem::exists(demo.settingsFile()));
    clickTab(*window, 0);
    QVERIFY(std::filesystem::exists(demo.settingsFile()));
    Settings saved;
    loadSettings(demo.settingsFile(), saved);
    QCOMPARE(utf8(saved.userName), QString::fromUtf8("Novák"));
    // The send reads the live settings, saved or not.
    QCOMPARE(utf8(window->liveSettings().userName), QString::fromUtf8("Novák"));
}

void WindowTest::switchingPagesWithoutFocusSavesNothing() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    // Focus stays in the grid, so visiting the settings page and leaving it writes no file.
    gridOf(*window).setFocus();
    clickTab(*window, 1);
    clickTab(*window, 0);
    QVERIFY(!std::filesystem::exists(demo.settingsFile()));
}

void WindowTest::closingWithoutSaveButtonSavesNothing() {
    DemoInstallation demo;
    // A settings file with limit 150 exists before the start, so the byte comparison after close
    // shows the typed password was not written.
    demo.writeSettings("150");
    const std::string before = readBytes(demo.settingsFile());
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    clickTab(*window, 1);
    auto& password = child<QLineEdit>(*window, names::kUserPassword);
    password.setFocus();
    password.setText(QStringLiteral("tajne"));
    window->close();
    QCOMPARE(readBytes(demo.settingsFile()), before);
}

void WindowTest::saveButtonSavesAndCloses() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    showAndActivate(*window);
    clickTab(*window, 1);
    // No focus change is involved: the save button alone writes the password and the flag. The
    // limit reads back as "150" because none was typed.
    child<QLineEdit>(*window, names::kUserPassword).setText(QStringLiteral("heslo1"));
    child<QCheckBox>(*window, names::kFirstPhotoOnly).setChecked(true);
    click(*window, names::kSaveAndClose);
    QVERIFY(!window->isVisible());
    Settings saved;
    loadSettings(demo.settingsFile(), saved);
    QCOMPARE(saved.userPassword, std::string("heslo1"));
    QVERIFY(saved.firstPhotoOnly);
    QCOMPARE(saved.selectionLimitText, std::string("150"));
}

// The progress panel where and as the dealer knows it: over the title, the version text and
// the whole navigator (no end of "Obnovit" left to click during an upload), each caption
// readable in its place, the bar navy.
void WindowTest::progressPanelCoversTheTitleAndTheNavigator() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    // Built without a start. The panel is shown by hand so its layout can be measured.
    MainWindow window(demo.programDir(), feedback);
    showAndActivate(window);
    auto& panel = child<QWidget>(window, names::kProgressPanel);
    panel.show();
    // The panel's top-left corner, mapped into the vehicle page, lies at (352, 2), and its size is
    // 408 by 54.
    QCOMPARE(panel.mapTo(&child<QWidget>(window, names::kVehiclePage), QPoint()), QPoint(352, 2));
    QCOMPARE(panel.size(), QSize(408, 54));
    QWidget& band = *panel.parentWidget();
    std::vector<QWidget*> covered = {&child<QWidget>(window, names::kTitle),
                                     &child<QWidget>(window, names::kVersionText)};
    for (QAbstractButton* button :
         child<QWidget>(window, names::kNavigator).findChildren<QAbstractButton*>()) {
        if (!button->isHidden()) {
            covered.push_back(button);
        }
    }
    // Each covered widget's rectangle, mapped into the panel's parent, must lie inside the panel.
    // The widget found at that rectangle's bottom-right corner must be the panel or one of its
    // children, so the panel is on top there, not merely overlapping.
    for (QWidget* widget : covered) {
        const QRect where(widget->mapTo(&band, QPoint()), widget->size());
        QVERIFY2(panel.geometry().contains(where), qPrintable(widget->objectName()));
        const QWidget* hit = band.childAt(where.bottomRight());
        QVERIFY2(hit == &panel || panel.isAncestorOf(hit), qPrintable(widget->objectName()));
    }

    const std::pair<const char*, QRect> parts[] = {
        {names::kProgressBackground, QRect(5, 6, 401, 48)},
        {names::kGauge, QRect(13, 11, 308, 20)},
        {names::kStop, QRect(324, 10, 78, 25)}};
    for (const auto& [name, where] : parts) {
        QCOMPARE(child<QWidget>(panel, name).geometry(), where);
    }
    // Each caption, then its figure: at the panel's places, the caption's whole text before
    // the figure begins.
    const std::pair<const char*, QPoint> labels[] = {
        {names::kTransferredCaption, QPoint(13, 37)}, {names::kTransferred, QPoint(73, 38)},
        {names::kRemainingCaption, QPoint(161, 38)},  {names::kRemaining, QPoint(232, 38)},
        {names::kSpeedCaption, QPoint(290, 38)},      {names::kSpeed, QPoint(331, 38)}};
    // The labels alternate caption and figure: even indices are blue, non-bold captions and odd
    // ones red, bold figures. A caption's text must fit its width and end left of the next label's
    // x; index i + 1 exists because every caption is followed by its figure.
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const auto& label = child<QLabel>(panel, labels[i].first);
        QCOMPARE(label.pos(), labels[i].second);
        const bool figure = i % 2 == 1;
        QCOMPARE(label.palette().color(QPalette::WindowText),
                 figure ? QColor(Qt::red) : QColor(Qt::blue));
        QCOMPARE(label.font().bold(), figure);
        if (!figure) {
            QVERIFY2(label.fontMetrics().horizontalAdvance(label.text()) <= label.width(),
                     qPrintable(label.text()));
            QVERIFY(label.geometry().right() < labels[i + 1].second.x());
        }
    }
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(child<QWidget>(panel, names::kProgressBackground).palette().color(QPalette::Window),
             QColor(255, 255, 153));
    auto& gauge = child<QProgressBar>(panel, names::kGauge);
    // The gauge is filled to its maximum before grabbing. A pixel a fifth of the way across, at
    // mid-height, must be within a summed channel distance of 60 from navy (0, 0, 128).
    gauge.setValue(gauge.maximum());
    const QColor filled = gauge.grab().toImage().pixelColor(gauge.width() / 5, gauge.height() / 2);
    const QColor navy(0, 0, 128);
    QVERIFY2(std::abs(filled.red() - navy.red()) + std::abs(filled.green() - navy.green()) +
                     std::abs(filled.blue() - navy.blue()) <=
                 60,
             qPrintable(filled.name()));
}

// "Načti data" reloads the stock and reads the marks back from OZNACENO, so that the count
// and the check column agree with what a send takes; under the filter the load still finds
// every row (none is appended twice) and the filter lists the marked vehicles again.
void WindowTest::reloadRebuildsTheChecksFromTheStoredMarks() {
    DemoInstallation demo;
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    markRows(*window, {0, 4});
    VehicleQuery& query = *window->query();
    // OZNACENO changed behind the marks' back: row 4 unmarked, row 7 marked.
    for (auto [row, mark] : {std::pair{4, false}, std::pair{7, true}}) {
        query.moveTo(static_cast<std::size_t>(row));
        query.edit();
        query.setYes("OZNACENO", mark);
        query.post();
    }
    const auto keyAt = [&](std::size_t row) { return query.recordAt(row).poradi(); };
    // Keys are taken before the reload, so the checks after it do not depend on row positions.
    const std::int64_t keys[] = {keyAt(0), keyAt(4), keyAt(7)};
    VehicleGrid& grid = gridOf(*window);

    click(*window, names::kReloadStock);
    QVERIFY(feedback.errors.empty());
    QCOMPARE(window->marks()->count(), std::size_t{2});
    // After the reload the checks follow the file: rows 0 and 7 are checked, row 4 is not.
    QVERIFY(grid.keyChecked(keys[0]) && !grid.keyChecked(keys[1]) && grid.keyChecked(keys[2]));
    QCOMPARE(textOf(*window, names::kSelectedCount), QString::number(2) + kSelected);

    // Reloading with the filter on must still leave 36 rows in the table with 2 marked: no row is
    // lost or appended twice. The query lists only those 2.
    click(*window, names::kOnlyMarked);
    click(*window, names::kReloadStock);
    QVERIFY(feedback.errors.empty());
    QCOMPARE(storedMarks(*window).size(), std::size_t{36});
    QCOMPARE(countTrue(storedMarks(*window)), 2);
    QCOMPARE(window->marks()->count(), std::size_t{2});
    QCOMPARE(window->query()->recordCount(), std::size_t{2});
    QCOMPARE(textOf(*window, names::kTotalCount), QString::number(2) + kTotal);
}

// While a send of another program holds the lock, the window's start and its commands that
// load the stock or write the feed (or a part of it) stop with the send's text and write
// nothing, not even the removal of the leftovers; once the send is over they work again.
void WindowTest::stepsRefuseWhileASendRuns() {
    DemoInstallation demo;
    const auto program = demo.dir().path() / "demo" / "PRG";
    // A leftover archive is planted so that its survival proves the refused steps removed nothing.
    test::writeBytes(program / "prg.zip", "left by a killed run");
    // The lock is held in an optional so reset can release it mid-test. held() confirms the lock
    // was taken before the window starts.
    std::optional<test::ForeignSendLock> send(std::in_place, program / "prg.lock");
    QVERIFY(send->held());
    const QString refusal = QString::fromUtf8("Odesílání už probíhá.");
    RecordingFeedback feedback;
    auto window = startWindow(demo, feedback);
    // The start stops with exactly the refusal text and creates no query.
    QCOMPARE(feedback.errors, std::vector<QString>{refusal});
    QVERIFY(window->query() == nullptr);
    // Errors are cleared before each command, so each must report the refusal exactly once.
    for (const char* command : {names::kReloadStock, names::kWriteFeed, names::kRefreshPhotoRecords,
                                names::kListPhotoHost}) {
        feedback.errors.clear();
        click(*window, command);
        QCOMPARE(feedback.errors, std::vector<QString>{refusal});
    }
    QVERIFY(!std::filesystem::exists(program / "prg.ddd"));
    QVERIFY(std::filesystem::exists(program / "prg.zip"));

    // Releasing the lock lets the reload succeed and create the query that the refused start left
    // null.
    send.reset();
    feedback.errors.clear();
    click(*window, names::kReloadStock);
    QVERIFY(feedback.errors.empty());
    QVERIFY(window->query() != nullptr && window->query()->recordCount() > 0);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
