/*
 * Tests the boundary that runs a command and turns whatever it throws into one report. failureOf
 * yields the failure a callable ends with, and guarded runs the callable, passes each failure's
 * text to an ErrorReport and returns whether the callable finished. The first test checks that
 * both functions agree on the text for each kind of throw. The second test passes a VehicleQuery
 * to guarded and checks that only an edit or append opened inside the failed call is cancelled.
 */
#include "base/cp1250.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tests/support/tempdir.h"
#include "workflow/errorboundary.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace kobrenta;

namespace {

// Every report the boundary gave.
struct Reports {
    // Texts in the order they were reported; one failed command must leave exactly one.
    std::vector<std::string> texts;
    ErrorReport report() {
        // The returned report captures this object, so the Reports must outlive every call made
        // through it, as it does within one loop pass here.
        return [this](const std::string& text) { texts.push_back(text); };
    }
};

} // namespace

// Whatever ends a command reaches the user as one windows-1250 text: the program's Error as it
// is, the C++ library's exceptions (UTF-8) converted.
TEST(ErrorBoundary, EveryFailureBecomesOneReportedText) {
    struct Case {
        const char* name;
        std::function<void()> action;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"finished", [] {}, std::nullopt},
        {"Error", [] { throw errorText("Soubor nelze číst."); },
         cp1250::fromUtf8("Soubor nelze číst.")},
        {"std::exception", [] { throw std::runtime_error("Chybí místo: žádné"); },
         cp1250::fromUtf8("Chybí místo: žádné")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // failureOf and guarded run the same action, so an action that finishes must give no
        // failure and no report, and a throw must give both.
        const std::optional<Error> failure = failureOf(c.action);
        ASSERT_EQ(failure.has_value(), c.shown.has_value());
        Reports reports;
        // guarded returns true only when the action finished, the opposite of there being a text
        // to show.
        EXPECT_EQ(guarded(c.action, reports.report()), !c.shown.has_value());
        if (c.shown) {
            // The Error's own text must already be the converted windows-1250 one, equal to the
            // text that was reported.
            EXPECT_EQ(failure->what(), *c.shown);
            EXPECT_EQ(reports.texts, std::vector<std::string>{*c.shown});
        } else {
            EXPECT_TRUE(reports.texts.empty());
        }
    }
}

// A row the failed command began is dropped, so the next move cannot write half of it; an
// edit that was open before the command keeps its changes.
TEST(ErrorBoundary, CancelsOnlyTheEditTheFailedCommandOpened) {
    struct Case {
        const char* name;
        bool editOpenBefore;
        std::function<void(VehicleQuery&)> command; // throws after its change
        VehicleQuery::State stateAfter;
        std::string cjAfter;
        std::size_t rowsAfter;
    };
    const Case cases[] = {
        {"edit opened by the command", false,
         [](VehicleQuery& query) {
             query.edit();
             query.setText("CJ", "B");
         },
         VehicleQuery::State::Browse, "A", 1},
        {"append opened by the command", false,
         [](VehicleQuery& query) {
             query.append();
             query.setText("CJ", "C");
         },
         VehicleQuery::State::Browse, "A", 1},
        {"edit open before the command", true,
         [](VehicleQuery& query) { query.setText("CJ", "B"); }, VehicleQuery::State::Edit, "B", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ExportTable table(dir.path());
        VehicleQuery query(table);
        // Each case starts from one posted row with CJ "A", so a cancel shows as CJ back at "A"
        // with the count still 1.
        query.open();
        query.append();
        query.setText("CJ", "A");
        query.post();
        if (c.editOpenBefore) {
            // Here the edit belongs to the caller, so the boundary must leave it open with the
            // command's change.
            query.edit();
        }
        Reports reports;
        const bool done = guarded(
            [&] {
                c.command(query);
                throw errorText("Zápis selhal.");
            },
            reports.report(), &query);
        EXPECT_FALSE(done);
        EXPECT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(query.state(), c.stateAfter);
        // In the append case the new row "C" is dropped, so CJ reads "A" again and rowsAfter stays
        // 1.
        EXPECT_EQ(query.text("CJ"), c.cjAfter);
        EXPECT_EQ(query.recordCount(), c.rowsAfter);
    }
}
