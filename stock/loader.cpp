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

// The fields that take a record's line as it stands, in line order.
struct PlainField {
    FieldId field;
    std::string InterchangeRecord::*line;
};

using R = InterchangeRecord;
constexpr std::array<PlainField, 29> kPlainFields = {{
    {field::ALIAS, &R::alias},
    {field::DRUH_VOZIDLA, &R::druhVozidla},
    {field::ZNACKA, &R::znacka},
    {field::MODEL, &R::model},
    {field::TYP, &R::typ},
    {field::BARVA_XML, &R::barvaXml},
    {field::BARVA, &R::barva},
    {field::STAT_XML, &R::statXml},
    {field::STAT, &R::stat},
    {field::PALIVO_XML, &R::palivoXml},
    {field::PALIVO, &R::palivo},
    {field::OZNACENI_KM, &R::oznaceniKm},
    {field::NAJETO, &R::najeto},
    {field::DATUM_VYROBY_XML, &R::datumVyrobyXml},
    {field::PRV_MAJITEL, &R::prvMajitel},
    {field::SERVIS_KN, &R::servisKn},
    {field::LPG, &R::lpg},
    {field::METALIZA, &R::metaliza},
    {field::STK_DO_XML, &R::stkDoXml},
    {field::STK_DO, &R::stkDo},
    {field::STAV_VOZIDLA_XML, &R::stavVozidlaXml},
    {field::STAV_VOZIDLA, &R::stavVozidla},
    {field::CENA_VOZIDLA, &R::cenaVozidla},
    {field::CENA_MENA, &R::cenaMena},
    {field::POZNAMKA, &R::poznamka},
    {field::VYBAVA_XML, &R::vybavaXml},
    {field::VYBAVA, &R::vybava},
    {field::VYKON, &R::vykon},
    {field::OBSAH, &R::obsah},
}};

constexpr std::array<PlainField, 4> kReserveFields = {{
    {field::CELK_HMOTNOST, &R::celkHmotnost},
    {field::REZERVA1, &R::rezerva1},
    {field::REZERVA3, &R::rezerva3},
    {field::REZERVA4, &R::rezerva4},
}};

// Fills empty photo slots and switches them on; a slot the new list leaves empty keeps its
// photo and its switch. The number of photos to send is set once, while it is empty.
void setPhotos(VehicleQuery& query, std::string_view photoLine) {
    std::size_t slot = 0;
    std::string name;
    auto place = [&] {
        if (slot < field::kPhotoSlots && !name.empty()) {
            if (query.text(field::foto(slot)).empty()) {
                query.setYes(field::zobFoto(slot), true);
            }
            query.setText(field::foto(slot), name);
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
    if (photoCount >= 1 && query.text(field::ODESLI_FOTO).empty()) {
        query.setText(field::ODESLI_FOTO, std::to_string(photoCount));
    }
}

void setFields(VehicleQuery& query, const InterchangeRecord& record) {
    query.setText(field::CJ, record.cj);
    for (const auto& field : kPlainFields) {
        query.setText(field.field, record.*field.line);
    }
    query.setText(field::ZNACKA_TYP, record.znacka + " " + record.model + " " + record.typ);
    query.setText(field::DATUM_VYROBY, yearOfDate(record.datumVyroby));
    if (!record.vybavaDoPoznamky.empty()) {
        query.setText(field::VYBAVA_DO_POZNAMKY, record.vybavaDoPoznamky);
    }
    setPhotos(query, record.fotky);
    for (const auto& field : kReserveFields) {
        query.setText(field.field, record.*field.line);
    }
    query.setText(field::REZERVA2, std::string_view(record.rezerva2).substr(0, 10));
}

// The key as the table stores it: a longer key is cut to the width of CJ, so that the next
// load finds its row again instead of appending it anew and deleting the old one.
std::string storedKey(const std::string& key) {
    constexpr std::size_t width = field::CJ.definition().storedWidth;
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
        if (keys.contains(cp1250::toUpper(query.text(field::CJ)))) {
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
