#include "stock/loader.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/textfile.h"
#include "stock/exportrecord.h"
#include "stock/exporttable.h"
#include "stock/vehiclequery.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace kobrenta {
namespace {

constexpr std::size_t kPhotoSlots = 6;

// The fields that take a record's line as it stands, in line order.
struct PlainField {
    const char* name;
    std::string InterchangeRecord::*line;
};

using R = InterchangeRecord;
constexpr std::array<PlainField, 29> kPlainFields = {{
    {"ALIAS", &R::alias},
    {"DRUH_VOZIDLA", &R::druhVozidla},
    {"ZNACKA", &R::znacka},
    {"MODEL", &R::model},
    {"TYP", &R::typ},
    {"BARVA_XML", &R::barvaXml},
    {"BARVA", &R::barva},
    {"STAT_XML", &R::statXml},
    {"STAT", &R::stat},
    {"PALIVO_XML", &R::palivoXml},
    {"PALIVO", &R::palivo},
    {"OZNACENI_KM", &R::oznaceniKm},
    {"NAJETO", &R::najeto},
    {"DATUM_VYROBY_XML", &R::datumVyrobyXml},
    {"PRV_MAJITEL", &R::prvMajitel},
    {"SERVIS_KN", &R::servisKn},
    {"LPG", &R::lpg},
    {"METALIZA", &R::metaliza},
    {"STK_DO_XML", &R::stkDoXml},
    {"STK_DO", &R::stkDo},
    {"STAV_VOZIDLA_XML", &R::stavVozidlaXml},
    {"STAV_VOZIDLA", &R::stavVozidla},
    {"CENA_VOZIDLA", &R::cenaVozidla},
    {"CENA_MENA", &R::cenaMena},
    {"POZNAMKA", &R::poznamka},
    {"VYBAVA_XML", &R::vybavaXml},
    {"VYBAVA", &R::vybava},
    {"VYKON", &R::vykon},
    {"OBSAH", &R::obsah},
}};

constexpr std::array<PlainField, 4> kReserveFields = {{
    {"CELK_HMOTNOST", &R::celkHmotnost},
    {"REZERVA1", &R::rezerva1},
    {"REZERVA3", &R::rezerva3},
    {"REZERVA4", &R::rezerva4},
}};

std::string slotField(const char* stem, std::size_t slot) {
    return stem + std::to_string(slot + 1);
}

// Fills empty photo slots and switches them on; a slot the new list leaves empty keeps its
// photo and its switch. The number of photos to send is set once, while it is empty.
void setPhotos(VehicleQuery& query, std::string_view photoLine) {
    std::size_t slot = 0;
    std::string name;
    auto place = [&] {
        if (slot < kPhotoSlots && !name.empty()) {
            const std::string field = slotField("FOTO", slot);
            if (query.text(field).empty()) {
                query.setYes(slotField("ZOB_FOTO", slot), true);
            }
            query.setText(field, name);
        }
        ++slot;
        name.clear();
    };
    for (char c : photoLine) {
        if (c == ',') {
            place();
        } else {
            name += c;
        }
    }
    place();
    const auto photoCount =
        static_cast<std::size_t>(std::count(photoLine.begin(), photoLine.end(), ','));
    if (photoCount >= 1 && query.text("ODESLI_FOTO").empty()) {
        query.setText("ODESLI_FOTO", std::to_string(photoCount));
    }
}

void setFields(VehicleQuery& query, const InterchangeRecord& record) {
    query.setText("CJ", record.cj);
    for (const auto& field : kPlainFields) {
        query.setText(field.name, record.*field.line);
    }
    query.setText("ZNACKA_TYP", record.znacka + " " + record.model + " " + record.typ);
    query.setText("DATUM_VYROBY", yearOfDate(record.datumVyroby));
    if (!record.vybavaDoPoznamky.empty()) {
        query.setText("VYBAVA_DO_POZNAMKY", record.vybavaDoPoznamky);
    }
    setPhotos(query, record.fotky);
    for (const auto& field : kReserveFields) {
        query.setText(field.name, record.*field.line);
    }
    query.setText("REZERVA2", std::string_view(record.rezerva2).substr(0, 10));
}

// The key as the table stores it: a longer key is cut to the width of CJ, so that the next
// load finds its row again instead of appending it anew and deleting the old one.
std::string storedKey(const std::string& key) {
    static const std::size_t width = exportFields()[exportFieldIndex("CJ")].storedWidth;
    return key.substr(0, width);
}

void loadRecord(VehicleQuery& query, const InterchangeRecord& record) {
    if (query.locateCj(storedKey(record.cj))) {
        query.edit();
    } else {
        query.append();
    }
    setFields(query, record);
    query.post();
}

// Deletes every row whose key the records do not list, letter case ignored.
void deleteUnlisted(VehicleQuery& query, const std::vector<InterchangeRecord>& records) {
    std::unordered_set<std::string> keys;
    for (const auto& record : records) {
        keys.insert(cp1250::toUpper(storedKey(record.cj)));
    }
    query.first();
    while (!query.eof()) {
        if (keys.contains(cp1250::toUpper(query.text("CJ")))) {
            query.next();
        } else {
            query.deleteRow();
        }
    }
}

} // namespace

std::string yearOfDate(std::string_view shownDate) {
    int separators = 0;
    std::string year;
    for (char c : shownDate) {
        if (c == '/' || c == '.') {
            if (++separators == 3) {
                break;
            }
        } else if (separators == 2) {
            year += c;
        }
    }
    return year;
}

void loadRecords(const std::vector<InterchangeRecord>& records, ExportTable& table,
                 VehicleQuery& query) {
    UpdatesSuspended suspended(query);
    Transaction transaction(table);
    try {
        for (const auto& record : records) {
            loadRecord(query, record);
        }
    } catch (...) {
        // What was posted stays written; the deletion pass does not run. The error that
        // ended the load is the one to report, even when the commit fails as well.
        query.cancel();
        try {
            transaction.commit();
        } catch (const Error&) {
        }
        throw;
    }
    deleteUnlisted(query, records);
    transaction.commit();
    query.first();
}

void loadInterchangeFile(const std::filesystem::path& file, ExportTable& table,
                         VehicleQuery& query) {
    const auto text = readFile(file);
    if (!text) {
        throw Error(cp1250::fromUtf8("Soubor ") + fromFsPath(file) +
                    cp1250::fromUtf8(" nelze přečíst."));
    }
    loadRecords(parseRecords(*text), table, query);
}

} // namespace kobrenta
