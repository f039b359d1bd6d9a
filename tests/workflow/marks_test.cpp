// The marks of the open stock over a scratch export table: each change written through to
// OZNACENO (read back by a connection of its own, and by a stock opened again), select all
// and clear, the restore from the table, a write that fails, and the limit rule.

#include "base/error.h"
#include "tests/support/tempdir.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

using namespace kobrenta;

namespace {

RunState stateIn(const test::TempDir& dir) {
    RunState state;
    state.directories.exportTable = dir.dir();
    return state;
}

void appendVehicles(VehicleQuery& query, int count) {
    for (int i = 1; i <= count; ++i) {
        query.append();
        query.setText("CJ", "A" + std::to_string(i));
        query.post();
    }
    query.first();
}

// The CJ of every row whose OZNACENO is set, as another connection reads the file.
std::vector<std::string> storedMarks(const test::TempDir& dir) {
    ExportTable table(dir.path());
    std::vector<std::string> marked;
    table.forEachRecord([&](const ExportRecord& record) {
        if (record.isYes(field::OZNACENO)) {
            marked.push_back(record.text("CJ"));
        }
    });
    return marked;
}

// Sets OZNACENO of the row at `position` without the marks knowing.
void markBehindTheirBack(VehicleQuery& query, std::size_t position, bool marked) {
    query.moveTo(position);
    query.edit();
    query.setYes(field::OZNACENO, marked);
    query.post();
}

using Keys = std::vector<std::string>;

} // namespace

TEST(Marks, ToggleIsWrittenThroughAndSurvivesReopening) {
    test::TempDir dir;
    {
        OpenStock stock(stateIn(dir));
        appendVehicles(stock.query(), 4);
        for (std::size_t position : {1, 3, 1}) {
            stock.query().moveTo(position);
            stock.marks().toggleCurrent();
        }
        EXPECT_EQ(storedMarks(dir), Keys{"A4"});
        EXPECT_EQ(stock.marks().count(), 1u);
        EXPECT_TRUE(stock.marks().contains(stock.query().recordAt(3).poradi()));
    }
    OpenStock reopened(stateIn(dir));
    EXPECT_EQ(reopened.marks().count(), 0u) << "the marks start empty until read";
    reopened.marks().restore();
    EXPECT_EQ(reopened.marks().count(), 1u);
    EXPECT_TRUE(reopened.marks().contains(reopened.query().recordAt(3).poradi()));
}

// Select all marks what the query shows and tells each new mark once, with the count already
// raised; clear takes every stored mark away, also one the set never knew of.
TEST(Marks, SelectAllTellsEachNewMarkAndClearTakesEveryStoredMark) {
    test::TempDir dir;
    OpenStock stock(stateIn(dir));
    appendVehicles(stock.query(), 5);
    Marks& marks = stock.marks();
    stock.query().moveTo(1);
    marks.toggleCurrent();
    stock.query().setFilter([](const ExportRecord& record) { return record.text("CJ") != "A5"; });

    std::vector<std::size_t> told;
    marks.markAll([&] { told.push_back(marks.count()); });
    EXPECT_EQ(told, (std::vector<std::size_t>{2, 3, 4}));
    EXPECT_EQ(storedMarks(dir), (Keys{"A1", "A2", "A3", "A4"}));
    EXPECT_TRUE(stock.query().eof());

    stock.query().setFilter(nullptr);
    markBehindTheirBack(stock.query(), 4, true);
    marks.clear();
    EXPECT_EQ(storedMarks(dir), Keys{});
    EXPECT_EQ(marks.count(), 0u);
}

// The restore reads the table, not what a filter lets the query show, and replaces the set:
// a key whose mark went meanwhile is dropped.
TEST(Marks, RestoreReadsEveryRowOfTheTable) {
    test::TempDir dir;
    OpenStock stock(stateIn(dir));
    appendVehicles(stock.query(), 4);
    stock.marks().toggleCurrent();
    markBehindTheirBack(stock.query(), 0, false);
    markBehindTheirBack(stock.query(), 2, true);
    markBehindTheirBack(stock.query(), 3, true);
    stock.query().setFilter([](const ExportRecord& record) { return record.text("CJ") != "A4"; });

    stock.marks().restore();
    EXPECT_EQ(stock.marks().count(), 2u);
    EXPECT_FALSE(stock.marks().contains(stock.query().recordAt(0).poradi()));
    EXPECT_TRUE(stock.marks().contains(stock.query().recordAt(2).poradi()));
}

// Another program holds the table: the toggle fails with the table's error, and neither the
// set nor the row changed, so the count never shows a mark a send would not take.
TEST(Marks, FailedWriteChangesNeitherSetNorRow) {
    test::TempDir dir;
    ExportTable table(dir.path(), std::chrono::milliseconds(20));
    VehicleQuery query(table);
    query.open();
    appendVehicles(query, 2);
    Marks marks(query);
    {
        ExportTable other(dir.path());
        Transaction held(other);
        EXPECT_THROW(marks.toggleCurrent(), Error);
    }
    EXPECT_EQ(marks.count(), 0u);
    EXPECT_EQ(query.state(), VehicleQuery::State::Browse);
    EXPECT_FALSE(query.isYes(field::OZNACENO));
    marks.toggleCurrent();
    EXPECT_EQ(storedMarks(dir), Keys{"A1"});
}

// The contract allows `limit` marked vehicles: one more is too many.
TEST(Marks, LimitRuleAtTheBoundary) {
    struct Case {
        std::size_t marked;
        int limit;
        bool exceeded;
    };
    for (const Case& c : {Case{150, 150, false}, Case{151, 150, true}, Case{0, 0, false},
                          Case{1, 0, true}, Case{0, -1, true}}) {
        EXPECT_EQ(exceedsLimit(c.marked, c.limit), c.exceeded) << c.marked << " of " << c.limit;
    }
}
