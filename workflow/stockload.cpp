/*
 * Builds the open stock and the texts shown about it. The old table is taken over before the
 * export table opens, then the table, query and marks are opened in that order. A load brings in
 * the extracted stock, and the marks are counted against the selection limit. The Czech texts are
 * built in UTF-8 and returned in windows-1250.
 */
#include "workflow/stockload.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "stock/extraction.h"
#include "stock/interchange.h"
#include "stock/loader.h"
#include "stock/takeover.h"
#include "workflow/startup.h"

namespace kobrenta {

TakeoverReport takeOverEarlierTable(const RunState& state) {
    // The old table is read with the code page of the BAZAR alias when that alias gives one;
    // otherwise no code page is passed.
    const auto alias = state.aliases.find("BAZAR");
    try {
        const auto takeover = takeOverOldTable(fsPath(state.directories.exportTable),
                                               alias ? alias->codePage : std::nullopt);
        if (!takeover) {
            return {};
        }
        return {takeoverText(takeover->vehicles, takeover->renamed), {}};
    } catch (const Error& error) {
        return {{}, error.what()};
    }
}

std::string takeoverText(std::size_t vehicles, bool renamed) {
    std::string text = "Převzato " + std::to_string(vehicles) +
                       " vozidel s jejich značkami z původní tabulky dLumo.DB.";
    if (renamed) {
        text += " Původní tabulka je uložena jako dLumo_stary.DB.";
    }
    return cp1250::fromUtf8(text);
}

OpenStock::OpenStock(const RunState& state)
    : table_(fsPath(state.directories.exportTable))
    , query_(table_)
    , marks_(query_) {
    // The query is opened at once, so countStock can read a record count before any load.
    query_.open();
}

void OpenStock::createTable() {
    // The marks are restored right after the table is created, so they match its empty state.
    table_.create();
    marks_.restore();
}

namespace {

void readBackMarks(OpenStock& stock) {
    stock.marks().restore();
    // Moving to the first record makes the first vehicle current after every load, whether it
    // failed or not.
    stock.query().first();
}

} // namespace

StockCounts loadStock(const RunState& state, OpenStock& stock) {
    std::size_t restored = 0;
    try {
        extractStock(state.directories, state.aliases);
        restored = loadInterchangeFile(
            fsPath(state.directories.program + std::string(kInterchangeFileName)), stock.table(),
            stock.query());
    } catch (...) {
        readBackMarks(stock);
        throw;
    }
    readBackMarks(stock);
    StockCounts counts = countStock(&stock, state.settings.selectionLimit);
    // countStock leaves restored at 0; only the interchange load knows this number.
    counts.restored = restored;
    return counts;
}

StockCounts countStock(const OpenStock* stock, int selectionLimit) {
    StockCounts counts;
    if (stock != nullptr) {
        counts.marked = stock->marks().count();
        // A closed query counts as no vehicles instead of being asked for a record count.
        counts.total = stock->query().isOpen() ? stock->query().recordCount() : 0;
    }
    counts.limitExceeded = exceedsLimit(counts.marked, selectionLimit);
    return counts;
}

std::string selectedCountText(std::size_t marked) {
    return std::to_string(marked) + cp1250::fromUtf8("   vybráno ");
}

std::string totalCountText(std::size_t total) {
    return std::to_string(total) + "    celkem ";
}

std::string limitWarningText(int selectionLimit) {
    return cp1250::fromUtf8("POZOR - Došlo k překročení přednastaveného limitu počtu (max. ") +
           std::to_string(selectionLimit) + cp1250::fromUtf8(") vozidel pro odeslání na Kobrenta");
}

std::string restoredText(std::size_t restored) {
    return cp1250::fromUtf8("Obnoveno " + std::to_string(restored) +
                            " rozhodnutí u vozidel, která se vrátila do nabídky.");
}

} // namespace kobrenta
