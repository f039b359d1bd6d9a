#include "base/cp1250.h"
#include "base/error.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tablesupport.h"
#include "tests/support/testutil.h"

#include <gtest/gtest.h>
#include <set>

using namespace kobrenta;
using kobrenta::test::cp;
using kobrenta::test::RawDb;
using kobrenta::test::TempDir;

namespace {

// A table with one row per key, in the order given, and the query open on it.
class QueryTest : public testing::Test {
protected:
    void fill(std::initializer_list<std::string> keys) {
        for (const auto& key : keys) {
            query.append();
            query.setText("CJ", key);
            query.post();
        }
        query.first();
    }

    // CJ of every row the query shows, walking first to end.
    std::vector<std::string> walk() {
        std::vector<std::string> keys;
        for (query.first(); !query.eof(); query.next()) {
            keys.push_back(query.text("CJ"));
        }
        return keys;
    }

    std::vector<std::string> stored() {
        return RawDb(table.file()).rows("SELECT CJ FROM dLumo ORDER BY PORADI");
    }

    TempDir dir;
    ExportTable table{dir.path()};
    VehicleQuery query{table};

    void SetUp() override { query.open(); }
};

using Keys = std::vector<std::string>;

// Records what the grid would hear.
class Recorder : public VehicleQueryObserver {
public:
    void currentRowChanged() override { events.push_back("current"); }
    void rowsChanged() override { events.push_back("rows"); }
    void updatesSuspended() override { events.push_back("suspended"); }
    void updatesResumed() override { events.push_back("resumed"); }
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

} // namespace

TEST_F(QueryTest, WalksForwardAndBackWithEndAndStartTests) {
    EXPECT_TRUE(query.isEmpty());
    EXPECT_TRUE(query.eof() && query.bof());
    EXPECT_EQ(query.text("CJ"), ""); // an empty query reads blank
    EXPECT_THROW(query.edit(), Error);

    fill({"A1", "A2", "A3"});
    EXPECT_EQ(query.recordCount(), 3u);
    EXPECT_TRUE(query.bof());
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(walk(), (Keys{"A1", "A2", "A3"}));
    EXPECT_EQ(query.text("CJ"), "A3"); // next() on the last row stays there
    query.prior();
    EXPECT_EQ(query.text("CJ"), "A2");
    EXPECT_FALSE(query.eof() || query.bof());
    query.first();
    query.prior();
    EXPECT_TRUE(query.bof());
    EXPECT_EQ(query.text("CJ"), "A1");
    query.last();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.position(), 2u);
    query.moveTo(1);
    EXPECT_EQ(query.text("CJ"), "A2");
    EXPECT_EQ(query.recordAt(2).text("CJ"), "A3");
    EXPECT_EQ(query.text("CJ"), "A2");
    EXPECT_THROW(query.moveTo(3), Error);
}

TEST_F(QueryTest, LocatesCjExactlyWithLetterCaseAndEveryCharacter) {
    fill({"A12", "a12", "A12 ", cp("Č5"), "B7", "A12"});
    struct Case {
        std::string value;
        std::int64_t found; // PORADI, 0 for none
    } cases[] = {
        {"A12", 1}, {"a12", 2}, {"A12 ", 3}, {cp("Č5"), 4}, {cp("č5"), 0},
        {"b7", 0},  {"A1", 0},  {"B7", 5},   {"", 0},
    };
    for (const auto& c : cases) {
        query.moveTo(4);
        EXPECT_EQ(query.locateCj(c.value), c.found != 0) << c.value;
        EXPECT_EQ(query.poradi(), c.found != 0 ? c.found : 5) << c.value;
    }
}

TEST_F(QueryTest, DeletingMakesTheNextRowCurrent) {
    fill({"A1", "A2", "A3", "A4"});
    query.moveTo(1);
    query.deleteRow(); // middle
    EXPECT_EQ(query.text("CJ"), "A3");
    EXPECT_FALSE(query.eof());

    query.last();
    query.deleteRow(); // last: the new last row is current, and the walk has ended
    EXPECT_EQ(query.text("CJ"), "A3");
    EXPECT_TRUE(query.eof());

    query.first();
    query.deleteRow();
    EXPECT_EQ(query.text("CJ"), "A3");
    query.deleteRow(); // the only row
    EXPECT_TRUE(query.isEmpty());
    EXPECT_TRUE(query.eof() && query.bof());
    EXPECT_EQ(query.recordCount(), 0u);
    EXPECT_TRUE(stored().empty());
    EXPECT_THROW(query.deleteRow(), Error);
}

// The loader's deletion pass: delete or step on until the end, the last row included.
TEST_F(QueryTest, DeletionPassOverEveryRow) {
    fill({"x1", "K1", "x2", "x3", "K2", "x4"});
    for (query.first(); !query.eof();) {
        if (query.text("CJ")[0] == 'x') {
            query.deleteRow();
        } else {
            query.next();
        }
    }
    EXPECT_EQ(walk(), (Keys{"K1", "K2"}));
    EXPECT_EQ(stored(), (Keys{"K1", "K2"}));
}

TEST_F(QueryTest, FilterHidesRowsFromNavigationCountAndLocate) {
    fill({"A1", "A2", "A3", "A4", "A5"});
    std::set<std::int64_t> checked = {2, 4, 5};
    bool only = true;
    query.setFilter(
        [&](const ExportRecord& row) { return !only || checked.contains(row.poradi()); });
    EXPECT_EQ(query.recordCount(), 3u);
    EXPECT_EQ(walk(), (Keys{"A2", "A4", "A5"}));
    EXPECT_FALSE(query.locateCj("A3"));
    EXPECT_TRUE(query.locateCj("A4"));

    checked.erase(4); // unchecked in the grid: hidden once the query is read again
    query.refresh();
    EXPECT_EQ(query.text("CJ"), "A5"); // the row after the vanished current one
    EXPECT_EQ(walk(), (Keys{"A2", "A5"}));

    only = false;
    query.refresh();
    EXPECT_EQ(query.recordCount(), 5u);
    query.setFilter(nullptr);
    EXPECT_EQ(walk(), (Keys{"A1", "A2", "A3", "A4", "A5"}));
}

TEST_F(QueryTest, CancelDropsEditsAndNewRows) {
    fill({"A1", "A2"});
    query.edit();
    query.setText("CJ", "changed");
    query.setYes("OZNACENO", true);
    query.cancel();
    EXPECT_EQ(query.text("CJ"), "A1");
    EXPECT_FALSE(query.isYes("OZNACENO"));

    query.append();
    query.setText("CJ", "new");
    EXPECT_EQ(query.poradi(), 0);
    query.cancel();
    EXPECT_EQ(query.text("CJ"), "A1");
    query.append();
    query.deleteRow(); // a row not yet posted is only dropped
    EXPECT_EQ(stored(), (Keys{"A1", "A2"}));
    EXPECT_EQ(query.recordCount(), 2u);
}

TEST_F(QueryTest, LeavingARowSavesItsWrittenEditOnly) {
    fill({"A1", "A2"});
    Recorder grid;
    query.addObserver(&grid);
    query.edit();
    query.next(); // nothing written: no save
    EXPECT_EQ(grid.take(), Keys{"current"});

    query.edit();
    query.setYes("OZNACENO", true);
    query.first(); // written: saved on the way
    EXPECT_EQ(grid.take(), (Keys{"rows", "current"}));
    EXPECT_EQ(RawDb(table.file()).rows("SELECT OZNACENO FROM dLumo ORDER BY PORADI"),
              (Keys{"NULL", "1"}));

    query.append();
    query.setText("CJ", "A3");
    query.locateCj("A1"); // a new row is posted before the locate
    EXPECT_EQ(stored(), (Keys{"A1", "A2", "A3"}));
    query.removeObserver(&grid);
}

TEST_F(QueryTest, WritingNeedsEditOrAppend) {
    fill({"A1"});
    EXPECT_THROW(query.setText("CJ", "B"), Error);
    EXPECT_THROW(query.setYes("OZNACENO", true), Error);
    query.post(); // nothing to post: no harm
    EXPECT_EQ(stored(), Keys{"A1"});
}

TEST_F(QueryTest, TellsTheGridAndHoldsBackWhileSuspended) {
    fill({"A1", "A2", "A3"});
    Recorder grid;
    query.addObserver(&grid);

    query.next();
    query.edit();
    query.setText("BARVA", cp("modrá"));
    query.post();
    query.deleteRow();
    EXPECT_EQ(grid.take(), (Keys{"current", "rows", "rows", "current"}));

    {
        UpdatesSuspended outer(query);
        UpdatesSuspended inner(query);
        query.first();
        query.next();
        query.edit();
        query.setText("BARVA", "x");
        query.post();
        EXPECT_TRUE(query.updatesSuspended());
    }
    EXPECT_FALSE(query.updatesSuspended());
    EXPECT_EQ(grid.take(), (Keys{"suspended", "resumed", "rows", "current"}));

    { UpdatesSuspended quiet(query); }
    EXPECT_EQ(grid.take(), (Keys{"suspended", "resumed"}));

    // Resumed however the walk ends.
    EXPECT_THROW(
        {
            UpdatesSuspended walk(query);
            query.moveTo(99);
        },
        Error);
    EXPECT_FALSE(query.updatesSuspended());
    query.removeObserver(&grid);
}

TEST_F(QueryTest, ClosedQueryRefusesWorkAndReopensAtTheFirstRow) {
    fill({"A1", "A2"});
    query.last();
    query.edit();
    query.setText("CJ", "A2b");
    query.close(); // a written edit is saved, not lost
    EXPECT_FALSE(query.isOpen());
    EXPECT_THROW(query.next(), Error);
    EXPECT_THROW(query.text("CJ"), Error);
    EXPECT_EQ(stored(), (Keys{"A1", "A2b"}));
    query.open();
    EXPECT_EQ(query.text("CJ"), "A1");
    EXPECT_TRUE(query.bof());
}

// A command of the window that writes takes the table first: it sees the rows another copy of
// the program wrote meanwhile, keeps that copy out until it is done, and leaves nothing when
// it does not commit.
TEST_F(QueryTest, AWriteGuardWorksOnTheRowsAsTheyAreAndHoldsOthersOff) {
    fill({"A1"});
    ExportTable otherTable(dir.path(), std::chrono::milliseconds(100));
    VehicleQuery other(otherTable);
    other.open();
    other.append();
    other.setText("CJ", "A2");
    other.post();
    {
        WriteGuard guard(query);
        EXPECT_TRUE(query.locateCj("A2")) << "the row the other program appended";
        query.edit();
        query.setYes("OZNACENO", true);
        query.post();
        other.last();
        other.edit();
        other.setText("BARVA", "modra");
        EXPECT_NE(test::errorOf([&] { other.post(); }).find(cp("je zamčená")), std::string::npos);
        other.cancel();
        guard.commit();
    }
    {
        WriteGuard guard(query);
        query.first();
        query.deleteRow();
    }
    EXPECT_EQ(stored(), (Keys{"A1", "A2"})) << "a guard left without commit writes nothing";
    EXPECT_EQ(RawDb(table.file()).value("SELECT OZNACENO FROM dLumo WHERE CJ = 'A2'"), "1");
}
