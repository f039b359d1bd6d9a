#pragma once

// Writes the stock tables of one of the host program's stock databases from a plain
// description of its vehicles: Prehledy.DB (overview), Prijeti.DB (intake), TSvyb.DB and
// TScheck.DB (equipment), with their memos in .MB files. For the tests of the stock
// extraction, the benchmark and the demo installation; never part of the program.
//
// Every value is a windows-1250 text as the host program shows it (METALIZA excepted); the
// tables store the texts as they are, alpha values cut to their field's width.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kobrenta::stockgen {

// Where a vehicle's equipment record goes.
enum class EquipmentRecord {
    ByVariant, // TSvyb.DB when VARIANTA_TS is "0", else TScheck.DB, as the host does
    InTSvyb,
    InTScheck,
    Missing,
};

// One vehicle of the stock, named after the host's fields.
struct StockVehicle {
    // Prehledy.DB
    std::string cisZak;             // order number
    std::string stavZakazky;        // state of the order: "nabízeno", "prodáno", ...
    std::string rezJmeno;           // who reserved the vehicle, empty when nobody
    std::string prodejCena;         // sale price
    std::string vykon;              // engine power
    std::vector<std::string> fotky; // photo files, relative to the stock data directory

    // Prijeti.DB
    bool hasIntake = true; // false: the vehicle has no intake record
    std::string druhVozidla;
    std::string znackaVozidla;
    std::string vykupRezerva1; // the technical-data string, items separated by "*"
    std::string vykupRezerva2; // note for the advertisement
    std::string barvaVozidla;
    std::optional<bool> metaliza; // blank when unset
    std::string palivo;
    std::string stavTachom;
    std::string provozOd; // DD.MM.YYYY
    std::string mesicVyroby;
    std::string rokVyroby;
    std::string pocetMajitelu;
    std::string stkDo; // MM/YYYY with "_" in unfilled places
    std::string variantaTs;
    std::string obsahMotoru;
    std::string nosnost;

    // TSvyb.DB or TScheck.DB
    std::string vybava; // equipment items, each followed by ";"
    EquipmentRecord equipmentRecord = EquipmentRecord::ByVariant;
};

// Builds the technical-data string from numbered items (n >= 1): "*" before every item up
// to the highest number given and one after it, so item 0 is empty; items not given are
// empty.
std::string technicalData(const std::vector<std::pair<int, std::string>>& items);

// Writes the four tables of one stock database into `dir`, replacing them; all four exist
// afterwards, empty ones included. The headers declare `codePage`. Throws
// std::runtime_error when a table cannot be written.
void writeStockTables(const std::filesystem::path& dir, const std::vector<StockVehicle>& vehicles,
                      int codePage = 1250);

// The table file names, as the host program spells them.
inline constexpr const char* kOverviewTable = "Prehledy.DB";
inline constexpr const char* kIntakeTable = "Prijeti.DB";
inline constexpr const char* kEquipmentTableTSvyb = "TSvyb.DB";
inline constexpr const char* kEquipmentTableTScheck = "TScheck.DB";

} // namespace kobrenta::stockgen
