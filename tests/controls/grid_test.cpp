// The vehicle grid and its model over a scratch export table: columns and titles, display
// masks, rows handed out on demand, the current row followed both ways, the check column
// (asking for toggles, painting the marks it is given), the drawing rules; and the navigator.

#include "controls/dbcontrols.h"
#include "controls/dbnavigator.h"
#include "controls/fieldformat.h"
#include "controls/vehiclegrid.h"
#include "store/exporttable.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <set>

using namespace kobrenta;
using namespace kobrenta::test;

namespace {

// Fills an export table in its own scratch directory with count vehicles numbered Z1, Z2 and so
// on. Every markedEvery-th one is marked, starting with the first (none when markedEvery is zero),
// the even-indexed ones get a first photo, and the query is left on the first row.
class Vehicles {
public:
    explicit Vehicles(int count, int markedEvery = 0)
        : table_(dir_.path())
        , query_(table_) {
        // The inserts go in one transaction, and the query is refreshed only after the commit,
        // then moved to the first row.
        query_.open();
        Transaction transaction(table_);
        for (int i = 0; i < count; ++i) {
            ExportRecord record;
            record.setText("CJ", "Z" + std::to_string(i + 1));
            record.setText("ZNACKA_TYP", "Vehicle " + std::to_string(i + 1));
            record.setYes("OZNACENO", markedEvery > 0 && i % markedEvery == 0);
            if (i % 2 == 0) {
                record.setText("FOTO1", "Foto/" + std::to_string(i) + ".jpg");
            }
            table_.insert(record);
        }
        transaction.commit();
        query_.refresh();
        query_.first();
    }
    VehicleQuery& query() { return query_; }

private:
    // Members are built in declaration order, so the directory exists before the table that lives
    // in it, and the table before the query over it; reordering them would hand each an unbuilt
    // member.
    TempDir dir_;
    ExportTable table_;
    VehicleQuery query_;
};

// What the grid is given to show: a set of marked keys, toggled when the grid asks.
class MarkSet {
public:
    // The grid reads the marks through this callback at each paint. On checkRow the current
    // vehicle's key is removed if present and inserted otherwise, then marksChanged makes the grid
    // repaint.
    explicit MarkSet(VehicleGrid& grid, VehicleQuery& query) {
        grid.showMarks([this](std::int64_t key) { return keys_.contains(key); });
        QObject::connect(&grid, &VehicleGrid::checkRow, [this, &grid, &query] {
            // erase returns 0 only when the key was absent, which is the one case that inserts.
            if (!keys_.erase(query.poradi())) {
                keys_.insert(query.poradi());
            }
            grid.marksChanged();
        });
    }
    std::size_t count() const { return keys_.size(); }

private:
    std::set<std::int64_t> keys_;
};

// The style may shade a filled cell by a step or two.
bool near(const QColor& actual, const QColor& expected) {
    // Each channel may differ by up to 3, so navy 0,0,128 also matches 2,1,130.
    return qAbs(actual.red() - expected.red()) <= 3 &&
           qAbs(actual.green() - expected.green()) <= 3 &&
           qAbs(actual.blue() - expected.blue()) <= 3;
}

} // namespace

class GridTest : public QObject {
    Q_OBJECT

private slots:
    void columnsTitlesAndWidths();
    void displayMasks_data();
    void displayMasks();
    void rowsAreHandedOutOnDemand();
    void gridAndQueryFollowEachOther();
    void checkColumnShowsTheMarksItIsGiven();
    void spaceTogglesTheCurrentRow();
    void drawingRules();
    void navigatorMovesAndAsksBeforeDeleting();
    void boundTextsFollowTheCurrentVehicle();
};

void GridTest::columnsTitlesAndWidths() {
    Vehicles vehicles(3);
    VehicleGrid grid;
    grid.bind(&vehicles.query());
    QAbstractItemModel& model = *grid.model();
    QCOMPARE(model.columnCount(), 54);
    // A width of -1 checks only the title; column 3 is checked apart, since only its title and a
    // positive width are fixed.
    const std::tuple<int, const char*, int> expected[] = {
        {0, "Čís.", 25},   {1, "č. zak.", 55},     {2, "foto", 23},       {4, "Značka a typ", 182},
        {5, "Výroba", 45}, {6, "Stav km", 67},     {7, "Výkon", 48},      {8, "Obsah", 52},
        {9, "Barva", 77},  {10, "Palivo", 52},     {11, "CENA", 73},      {12, "DRUH_VOZIDLA", 77},
        {16, "TYP", 75},   {43, "PRIJEM_DNE", -1}, {53, "REZERVA10", -1},
    };
    for (const auto& [column, title, width] : expected) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(title));
        if (width > 0) {
            QCOMPARE(grid.columnWidth(column), width);
        }
    }
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("ks"));
    QVERIFY(grid.columnWidth(3) > 0);
    // Only the CENA header is tested for centring, and only the brand-and-type column for a bold
    // font.
    QVERIFY(model.headerData(11, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
            Qt::AlignHCenter);
    QVERIFY(model.data(model.index(0, 4), Qt::FontRole).value<QFont>().bold());
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
}

void GridTest::displayMasks_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("alignment");
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QTest::newRow("mileage") << "NAJETO"
                             << "187000"
                             << "187000  km" << right;
    QTest::newRow("price") << "CENA_VOZIDLA"
                           << "324900" << QString::fromUtf8("324900  Kč") << right;
    QTest::newRow("power") << "VYKON"
                           << "77"
                           << "77  kW" << right;
    QTest::newRow("volume") << "OBSAH"
                            << "1896"
                            << "1896 cm3" << right;
    // The mask holds three digits, so 12345 keeps its first three, 123, before the unit.
    QTest::newRow("more digits than the mask") << "VYKON"
                                               << "12345"
                                               << "123  kW" << right;
    QTest::newRow("blank masked value") << "NAJETO"
                                        << ""
                                        << "" << right;
    QTest::newRow("year") << "DATUM_VYROBY"
                          << "2020"
                          << "2020" << right;
    QTest::newRow("photo count") << "ODESLI_FOTO"
                                 << "3"
                                 << "3" << centre;
    QTest::newRow("Czech text") << "BARVA" << QString::fromUtf8("stříbrná")
                                << QString::fromUtf8("stříbrná") << left;
}

void GridTest::displayMasks() {
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, alignment);
    const std::string name = field.toStdString();
    // displayText applies the mask kept for the field name; fieldAlignment returns alignment
    // flags, compared here as an int.
    QCOMPARE(displayText(name, fromQString(stored)), shown);
    QCOMPARE(int(fieldAlignment(name)), alignment);
}

// 20,000 vehicles: the model hands out one batch, the rest as the view scrolls.
void GridTest::rowsAreHandedOutOnDemand() {
    Vehicles vehicles(20000);
    VehicleGrid grid;
    grid.bind(&vehicles.query());
    grid.resize(765, 328);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Once shown, the model reports only its first batch. Moving the query to the last row brings
    // in every row so the view can follow: row 19999 (zero-based) is current and shows CJ Z20000
    // in column 1.
    QCOMPARE(grid.model()->rowCount(), VehicleGridModel::kFetchBatch);
    vehicles.query().last();
    QCOMPARE(grid.model()->rowCount(), 20000);
    QCOMPARE(grid.currentIndex().row(), 19999);
    QCOMPARE(grid.model()->data(grid.model()->index(19999, 1)).toString(),
             QStringLiteral("Z20000"));
}

void GridTest::gridAndQueryFollowEachOther() {
    Vehicles vehicles(10);
    VehicleGrid grid;
    grid.bind(&vehicles.query());
    // Moving the query moves the grid's current row, choosing a cell moves the query, and a posted
    // edit shows in the grid without a rebind.
    vehicles.query().moveTo(6);
    QCOMPARE(grid.currentIndex().row(), 6);
    grid.setCurrentIndex(grid.model()->index(3, 2));
    QCOMPARE(vehicles.query().position(), std::size_t{3});
    vehicles.query().edit();
    vehicles.query().setText("CJ", "NEW");
    vehicles.query().post();
    QCOMPARE(grid.model()->data(grid.model()->index(3, 1)).toString(), QStringLiteral("NEW"));
}

// The indicator cell of a marked row yellow; what is marked is the giver's, read at each
// paint; no marks given, none shown.
void GridTest::checkColumnShowsTheMarksItIsGiven() {
    Vehicles vehicles(5);
    VehicleGrid grid;
    grid.bind(&vehicles.query());
    grid.enableCheckColumn();
    grid.resize(765, 328);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    std::set<std::int64_t> marked{vehicles.query().recordAt(1).poradi()};
    grid.showMarks([&](std::int64_t key) { return marked.contains(key); });
    QHeaderView* header = grid.verticalHeader();
    auto indicatorYellow = [&](int row) {
        // Samples the vertical header one pixel from its left edge and two below the top of the
        // row's section, where the indicator is painted.
        const QImage image = header->viewport()->grab().toImage();
        return near(image.pixelColor(1, header->sectionViewportPosition(row) + 2),
                    QColor(Qt::yellow));
    };
    QVERIFY(indicatorYellow(1));
    QVERIFY(!indicatorYellow(2));
    // Replacing the set is not seen until marksChanged; after it, row 2's indicator is yellow and
    // row 1's is not.
    marked = {vehicles.query().recordAt(2).poradi()};
    grid.marksChanged();
    QVERIFY(!indicatorYellow(1));
    QVERIFY(indicatorYellow(2));
    vehicles.query().moveTo(2);
    QVERIFY(grid.currentRowChecked());
    // With no callback nothing counts as marked, so both the current row and the painted indicator
    // lose the mark.
    grid.showMarks(nullptr);
    QVERIFY(!grid.currentRowChecked());
    QVERIFY(!indicatorYellow(2));
}

// Space toggles the current row once the check column is enabled, as a click in its indicator
// cell does; Space with a modifier and a held Space's repeats do not.
void GridTest::spaceTogglesTheCurrentRow() {
    Vehicles vehicles(5);
    VehicleGrid grid;
    grid.bind(&vehicles.query());
    MarkSet marks(grid, vehicles.query());
    QSignalSpy checks(&grid, &VehicleGrid::checkRow);
    vehicles.query().moveTo(3);
    // Without the check column, Space emits nothing.
    QTest::keyClick(&grid, Qt::Key_Space);
    QCOMPARE(checks.count(), 0);

    grid.enableCheckColumn();
    QTest::keyClick(&grid, Qt::Key_Space);
    QVERIFY(grid.currentRowChecked());
    QCOMPARE(vehicles.query().position(), std::size_t{3});
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ShiftModifier);
    // The final true makes this an auto-repeat press; together with Shift+Space above, it leaves
    // the count at one.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(&grid, &repeat);
    QVERIFY(grid.currentRowChecked());
    QCOMPARE(checks.count(), 1);

    grid.show();
    QHeaderView* header = grid.verticalHeader();
    // The click on row 1's header moves the query there and emits checkRow a second time, marking
    // row 1. Space then unmarks it, so only row 3's key remains and three emissions are counted.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->width() / 2, header->sectionViewportPosition(1) + 4));
    QCOMPARE(vehicles.query().position(), std::size_t{1});
    QTest::keyClick(&grid, Qt::Key_Space);
    QVERIFY(!grid.currentRowChecked());
    QCOMPARE(marks.count(), std::size_t{1});
    QCOMPARE(checks.count(), 3);
}

// Unmarked rows in grey; the focused cell of a marked row white on navy; the photo column
// shows the icon only where the row has a first photo.
void GridTest::drawingRules() {
    // markedEvery 2 marks rows 0, 2 and 4, the same rows that get a photo.
    Vehicles vehicles(6, 2); // rows 0, 2, 4 marked; 0, 2, 4 with a photo
    VehicleGrid grid;
    grid.bind(&vehicles.query());
    QPixmap icon(23, 17);
    icon.fill(Qt::magenta);
    grid.setPhotoIcon(icon);
    grid.resize(765, 328);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(2, 1));
    QVERIFY(QTest::qWaitFor([&] { return grid.hasFocus(); }));
    const QImage image = grid.viewport()->grab().toImage();
    auto cellCentre = [&](int row, int column) {
        return grid.visualRect(grid.model()->index(row, column)).center();
    };
    // The focused cell of marked row 2 is navy 20 pixels right of its centre, clear of its text,
    // while another cell of the same row is not.
    QVERIFY(near(image.pixelColor(cellCentre(2, 1) + QPoint(20, 0)), QColor(0, 0, 128)));
    QVERIFY(!near(image.pixelColor(cellCentre(2, 4) + QPoint(80, 0)), QColor(0, 0, 128)));
    QVERIFY(near(image.pixelColor(cellCentre(0, 2)), QColor(Qt::magenta)));
    QVERIFY(!near(image.pixelColor(cellCentre(1, 2)), QColor(Qt::magenta)));
    // The text of an unmarked row has grey pixels and no black ones; a marked row's has black.
    auto textColours = [&](int row) {
        const QRect cell = grid.visualRect(grid.model()->index(row, 4));
        bool grey = false;
        bool black = false;
        // Scans every pixel of the brand-and-type cell for exact grey 128 or exact black; unmarked
        // row 1 must show grey and no black.
        for (int x = cell.left(); x < cell.right(); ++x) {
            for (int y = cell.top(); y < cell.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                grey = grey || c == QColor(128, 128, 128);
                black = black || c == QColor(Qt::black);
            }
        }
        return std::pair{grey, black};
    };
    QCOMPARE(textColours(1), std::pair(true, false));
    QCOMPARE(textColours(4).second, true);
}

void GridTest::navigatorMovesAndAsksBeforeDeleting() {
    Vehicles vehicles(4);
    DbNavigator navigator;
    navigator.bind(&vehicles.query());
    QSignalSpy deletes(&navigator, &DbNavigator::deleteRequested);
    // Starting from the first row: Last goes to 3, Prior to 2, First to 0 and Next to 1.
    const std::pair<const char*, std::size_t> moves[] = {
        {"NavLast", 3}, {"NavPrior", 2}, {"NavFirst", 0}, {"NavNext", 1}};
    for (const auto& [button, position] : moves) {
        navigator.button(button)->click();
        QCOMPARE(vehicles.query().position(), position);
    }
    navigator.button("NavDelete")->click();
    QCOMPARE(deletes.count(), 1);
    // Delete only emits deleteRequested; the navigator removes nothing itself, so all four records
    // remain.
    QCOMPARE(vehicles.query().recordCount(), std::size_t{4});
    for (const char* hidden : {"NavInsert", "NavEdit", "NavPost", "NavCancel"}) {
        QVERIFY(navigator.button(hidden)->isHidden());
    }
    vehicles.query().first();
    QVERIFY(!navigator.button("NavPrior")->isEnabled());
}

void GridTest::boundTextsFollowTheCurrentVehicle() {
    Vehicles vehicles(3);
    DbText text("ZNACKA_TYP");
    DbMemo memo("CJ");
    // Before binding, the text is empty.
    QCOMPARE(text.text(), QString());
    text.bind(&vehicles.query());
    memo.bind(&vehicles.query());
    QCOMPARE(text.text(), QStringLiteral("Vehicle 1"));
    vehicles.query().last();
    QCOMPARE(text.text(), QStringLiteral("Vehicle 3"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("Z3"));
    {
        // While updates are suspended the bound text keeps the last vehicle; once suspended leaves
        // scope, the text catches up to the first.
        UpdatesSuspended suspended(vehicles.query());
        vehicles.query().first();
        QCOMPARE(text.text(), QStringLiteral("Vehicle 3"));
    }
    QCOMPARE(text.text(), QStringLiteral("Vehicle 1"));
}

QTEST_MAIN(GridTest)
#include "grid_test.moc"
