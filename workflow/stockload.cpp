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
    , query_(table_) {
    query_.open();
}

StockCounts loadStock(const RunState& state, OpenStock& stock) {
    extractStock(state.directories, state.aliases);
    const std::size_t restored =
        loadInterchangeFile(fsPath(state.directories.program + std::string(kInterchangeFileName)),
                            stock.table(), stock.query());
    StockCounts counts = countStock(stock.query(), state.settings.selectionLimit);
    counts.restored = restored;
    return counts;
}

StockCounts countStock(VehicleQuery& query, int selectionLimit) {
    StockCounts counts;
    for (query.first(); !query.eof(); query.next()) {
        counts.marked += query.isYes(field::OZNACENO) ? 1 : 0;
    }
    query.first();
    counts.total = query.recordCount();
    counts.limitExceeded = static_cast<long long>(counts.marked) > selectionLimit;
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
