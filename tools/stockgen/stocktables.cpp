/*
 * Builds the four Paradox stock tables from a list of vehicles and writes them with pxwrite. Each
 * vehicle yields one overview record; only vehicles with intake data yield an intake record, and
 * each vehicle's equipment goes to TSvyb, TScheck or neither according to its equipmentRecord
 * setting. Empty texts and unset logical values become blanks. technicalData builds the
 * star-separated text that a vehicle's technical items are kept in.
 */
#include "tools/stockgen/stocktables.h"

#include "tools/pxwrite/pxwrite.h"

#include <algorithm>

namespace kobrenta::stockgen {
namespace {

namespace px = pxwrite;

// Alpha widths as the host program's forms allow. The fields that the extraction cuts to 15
// characters are wider than that, so the cut can be seen; the three long texts are memos.
const std::vector<px::Field> kOverviewFields = {
    {"CIS_ZAK", px::Type::Alpha, 15},   {"STAV_ZAKAZKY", px::Type::Alpha, 20},
    {"REZ_JMENO", px::Type::Alpha, 40}, {"Prodej_Cena", px::Type::Alpha, 20},
    {"VYKON", px::Type::Alpha, 20},     {"Fotky", px::Type::Memo, 50},
};

const std::vector<px::Field> kIntakeFields = {
    {"CIS_ZAK", px::Type::Alpha, 15},         {"DRUH_VOZIDLA", px::Type::Alpha, 20},
    {"ZNACKA_VOZIDLA", px::Type::Alpha, 30},  {"VYKUP_REZERVA1", px::Type::Memo, 100},
    {"VYKUP_REZERVA2", px::Type::Alpha, 255}, {"BARVA_VOZIDLA", px::Type::Alpha, 30},
    {"METALIZA", px::Type::Logical},          {"PALIVO", px::Type::Alpha, 20},
    {"STAV_TACHOM", px::Type::Alpha, 20},     {"PROVOZ_OD", px::Type::Alpha, 20},
    {"MESIC_VYROBY", px::Type::Alpha, 20},    {"ROK_VYROBY", px::Type::Alpha, 20},
    {"POCET_MAJITELU", px::Type::Alpha, 20},  {"STK_DO", px::Type::Alpha, 20},
    {"VARIANTA_TS", px::Type::Alpha, 20},     {"OBSAH_MOTORU", px::Type::Alpha, 20},
    {"NOSNOST", px::Type::Alpha, 20},
};

const std::vector<px::Field> kEquipmentFields = {
    {"CIS_ZAK", px::Type::Alpha, 15},
    {"VYBAVA", px::Type::Memo, 80},
};

// A blank field for an empty text, as the host's forms leave an untouched field.
px::Value text(const std::string& value) {
    // An empty text becomes Blank; any other text is stored as given.
    return value.empty() ? px::Value(px::Blank{}) : px::Value(value);
}

// Lines are joined with CRLF between them and none at the end: {"a", "b"} gives "a\r\nb"; an empty
// list gives "", which text() turns into a blank.
std::string joinPhotoLines(const std::vector<std::string>& lines) {
    std::string memo;
    for (const std::string& line : lines)
        memo += (memo.empty() ? "" : "\r\n") + line;
    return memo;
}

px::Record overviewRecord(const StockVehicle& v) {
    return {text(v.cisZak),     text(v.stavZakazky), text(v.rezJmeno),
            text(v.prodejCena), text(v.vykon),       text(joinPhotoLines(v.fotky))};
}

// An unset value gives a blank; true and false are stored as logical values.
px::Value logical(std::optional<bool> value) {
    return value ? px::Value(*value) : px::Value(px::Blank{});
}

px::Record intakeRecord(const StockVehicle& v) {
    return {text(v.cisZak),        text(v.druhVozidla),   text(v.znackaVozidla),
            text(v.vykupRezerva1), text(v.vykupRezerva2), text(v.barvaVozidla),
            logical(v.metaliza),   text(v.palivo),        text(v.stavTachom),
            text(v.provozOd),      text(v.mesicVyroby),   text(v.rokVyroby),
            text(v.pocetMajitelu), text(v.stkDo),         text(v.variantaTs),
            text(v.obsahMotoru),   text(v.nosnost)};
}

// ByVariant sends a vehicle whose variantaTs is "0" to TSvyb and any other variantaTs, including
// an empty one, to TScheck; other settings name their table directly.
bool equipmentIn(const StockVehicle& v, EquipmentRecord table) {
    if (v.equipmentRecord != EquipmentRecord::ByVariant)
        return v.equipmentRecord == table;
    const EquipmentRecord byVariant =
        v.variantaTs == "0" ? EquipmentRecord::InTSvyb : EquipmentRecord::InTScheck;
    return byVariant == table;
}

std::vector<px::Record> equipmentRecords(const std::vector<StockVehicle>& vehicles,
                                         EquipmentRecord table) {
    std::vector<px::Record> records;
    for (const StockVehicle& v : vehicles)
        if (equipmentIn(v, table))
            records.push_back({text(v.cisZak), text(v.vybava)});
    return records;
}

} // namespace

// Items are placed by number, so a later duplicate number overwrites an earlier one and a negative
// number becomes a huge index that makes at() throw std::out_of_range.
std::string technicalData(const std::vector<std::pair<int, std::string>>& items) {
    int last = 0;
    for (const auto& [number, value] : items)
        last = std::max(last, number);
    std::vector<std::string> byNumber(std::size_t(last) + 1);
    for (const auto& [number, value] : items)
        byNumber.at(std::size_t(number)) = value;
    std::string data;
    // Numbers 1 to the highest are emitted, missing ones as empty items and number 0 never: {(1,
    // "A"), (3, "C")} gives "*A**C*", and no items give "*".
    for (int n = 1; n <= last; ++n)
        data += "*" + byNumber[std::size_t(n)];
    return data + "*"; // the host closes the last item too
}

void writeStockTables(const std::filesystem::path& dir, const std::vector<StockVehicle>& vehicles,
                      int codePage) {
    std::vector<px::Record> overview;
    std::vector<px::Record> intake;
    for (const StockVehicle& v : vehicles) {
        overview.push_back(overviewRecord(v));
        if (v.hasIntake)
            intake.push_back(intakeRecord(v));
    }
    // All four tables are written on every call, even with no records, so each replaces the table
    // written by a previous run.
    const px::Options options{codePage};
    px::writeTable(dir / kOverviewTable, kOverviewFields, overview, options);
    px::writeTable(dir / kIntakeTable, kIntakeFields, intake, options);
    px::writeTable(dir / kEquipmentTableTSvyb, kEquipmentFields,
                   equipmentRecords(vehicles, EquipmentRecord::InTSvyb), options);
    px::writeTable(dir / kEquipmentTableTScheck, kEquipmentFields,
                   equipmentRecords(vehicles, EquipmentRecord::InTScheck), options);
}

} // namespace kobrenta::stockgen
