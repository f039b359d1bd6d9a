#include "stock/loader.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/textfile.h"
#include "stock/stockrules.h"
#include "store/exportrecord.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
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

using PhotoPaths = std::array<std::string, field::kPhotoSlots>;

// The photo line's names, at most six, each as its slot stores it; a "," only ends a name.
PhotoPaths photoPaths(std::string_view photoLine) {
    PhotoPaths paths;
    std::size_t slot = 0;
    for (char c : photoLine) {
        if (c == ',') {
            ++slot;
        } else if (slot < paths.size()) {
            paths[slot] += c;
        }
    }
    for (auto& path : paths) {
        path.resize(std::min(path.size(), field::FOTO1.definition().storedWidth));
    }
    return paths;
}

struct PhotoSlot {
    std::string path;
    bool shown = false;
};
using PhotoSlots = std::array<PhotoSlot, field::kPhotoSlots>;

PhotoSlots photoSlots(const VehicleQuery& query) {
    PhotoSlots slots;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        slots[slot] = {query.text(field::foto(slot)), query.isYes(field::zobFoto(slot))};
    }
    return slots;
}

// The show flag that `path` had in whichever slot it stood; yes for a photo not seen before.
bool shownBefore(const PhotoSlots& before, std::string_view path) {
    const auto found = std::find_if(before.begin(), before.end(),
                                    [&](const PhotoSlot& old) { return old.path == path; });
    return found == before.end() || found->shown;
}

// A show flag belongs to its photo, not to its slot: a photo that moves to another slot (a
// photo before it was deleted from the stock) takes its flag along, and a slot the new list
// leaves empty keeps its old photo only while that photo does not stand in another slot now,
// so no photo is sent twice and no choice passes to another photo. A slot that had no photo
// and gets none stays as it was, flag included: its empty path "stands" in every other
// empty slot, which is no move.
void placePhoto(VehicleQuery& query, std::size_t slot, const PhotoPaths& paths,
                const PhotoSlots& before) {
    if (!paths[slot].empty()) {
        query.setText(field::foto(slot), paths[slot]);
        query.setYes(field::zobFoto(slot), shownBefore(before, paths[slot]));
    } else if (!before[slot].path.empty() &&
               std::find(paths.begin(), paths.end(), before[slot].path) != paths.end()) {
        query.setText(field::foto(slot), "");
        query.setYes(field::zobFoto(slot), false);
    }
}

// The number of photos to send is set once, while it is empty: the count of "," in the line.
void setPhotoCount(VehicleQuery& query, std::string_view photoLine) {
    const auto photoCount =
        static_cast<std::size_t>(std::count(photoLine.begin(), photoLine.end(), ','));
    if (photoCount >= 1 && query.text(field::ODESLI_FOTO).empty()) {
        query.setText(field::ODESLI_FOTO, std::to_string(photoCount));
    }
}

void setPhotos(VehicleQuery& query, std::string_view photoLine) {
    const PhotoSlots before = photoSlots(query);
    const PhotoPaths paths = photoPaths(photoLine);
    for (std::size_t slot = 0; slot < field::kPhotoSlots; ++slot) {
        placePhoto(query, slot, paths, before);
    }
    setPhotoCount(query, photoLine);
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
std::string storedKey(std::string_view key) {
    constexpr std::size_t width = field::CJ.definition().storedWidth;
    return std::string(key.substr(0, width));
}

// The keys under which a vehicle of the database `alias` may have been known: as it is, with
// the database's prefix letter, and without it (the prefix comes and goes as a second
// database is switched on or off).
std::vector<std::string> keyVariants(const std::string& key, const std::string& alias) {
    std::vector<std::string> variants{key};
    const std::string prefix = databasePrefix(alias);
    if (!prefix.empty()) {
        variants.push_back(storedKey(prefix + key));
        if (key.size() > prefix.size() && key.starts_with(prefix)) {
            variants.push_back(key.substr(prefix.size()));
        }
    }
    return variants;
}

// The keys of the stock as the deletion pass compares them, cut to the width of CJ and
// upper-cased: all that a load keeps of every vehicle. They stand one after another in one
// text, each after its length, and are found through their starts sorted by key: a few
// bytes a vehicle where a string would take 32.
class ListedKeys {
public:
    explicit ListedKeys(RecordSource& source) {
        source.forEachKey([this](const std::string& key) { add(storedKey(key)); });
        std::sort(starts_.begin(), starts_.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return keyAt(a) < keyAt(b); });
    }

    bool contains(const std::string& key) const {
        const std::string upper = cp1250::toUpper(key);
        const auto found = std::lower_bound(
            starts_.begin(), starts_.end(), upper,
            [this](std::uint32_t start, const std::string& k) { return keyAt(start) < k; });
        return found != starts_.end() && keyAt(*found) == upper;
    }

private:
    static_assert(field::CJ.definition().storedWidth <= 255);

    void add(const std::string& key) {
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        text_ += static_cast<char>(key.size());
        text_ += cp1250::toUpper(key);
    }

    std::string_view keyAt(std::uint32_t start) const {
        return std::string_view(text_).substr(start + 1, static_cast<unsigned char>(text_[start]));
    }

    std::string text_;
    std::vector<std::uint32_t> starts_;
};

// One load's view of the dealer's decisions: the rows that the deletion pass will remove,
// whose decisions a vehicle appended under another key in the same load takes over at once,
// and the decisions remembered from earlier loads.
class Decisions {
public:
    Decisions(ExportTable& table, ListedKeys listed)
        : table_(table)
        , anyRemembered_(table.rememberedCount() > 0)
        , listed_(std::move(listed)) {
        table_.forEachRowKey([this](const ExportTable::RowKey& row) { noteIfLeaving(row); });
    }

    // PORADI of the rows whose keys the stock no longer lists, ascending: every row the load
    // writes carries a listed key, so these are the rows the deletion pass removes.
    const std::vector<std::int64_t>& leavingRows() const { return leavingRows_; }

    // The decisions for a vehicle about to be appended, taken from a leaving row or from the
    // memory, which forgets them once the vehicle is posted (settle()); nothing when the
    // vehicle is new to the program.
    std::optional<ExportRecord> take(const std::string& key, const std::string& alias) {
        const auto variants = keyVariants(key, alias);
        const auto leaving = takeLeaving(variants, alias);
        const auto remembered = anyRemembered_ ? takeRemembered(variants, alias) : std::nullopt;
        auto found = leaving ? leaving : remembered;
        restored_ += found ? 1 : 0;
        return found;
    }

    // The vehicle that took memories is written: they go. Until then a failed post leaves
    // them for the next load.
    void settle() {
        for (const auto& [alias, key] : taken_) {
            table_.forget(alias, key);
        }
        taken_.clear();
    }

    // Keeps the decisions of a row the deletion pass removes, unless a vehicle of this load
    // has taken them over.
    void rowLeaves(const ExportRecord& row) {
        if (!handedOver_.contains(row.poradi())) {
            table_.remember(row);
        }
    }

    std::size_t restored() const { return restored_; }

private:
    static std::string vehicleKey(std::string_view alias, std::string_view cj) {
        return std::string(alias) + '\n' + std::string(cj);
    }

    void noteIfLeaving(const ExportTable::RowKey& row) {
        if (!listed_.contains(row.cj)) {
            leavingRows_.push_back(row.poradi);
            leaving_.emplace(vehicleKey(row.alias, row.cj), row.poradi);
        }
    }

    std::optional<ExportRecord> takeLeaving(const std::vector<std::string>& variants,
                                            const std::string& alias) {
        for (const auto& variant : variants) {
            const auto found = leaving_.find(vehicleKey(alias, variant));
            if (found != leaving_.end() && handedOver_.insert(found->second).second) {
                return table_.read(found->second);
            }
        }
        return std::nullopt;
    }

    // Every memory of the vehicle goes; the first one found is the one it gets.
    std::optional<ExportRecord> takeRemembered(const std::vector<std::string>& variants,
                                               const std::string& alias) {
        std::optional<ExportRecord> found;
        for (const auto& variant : variants) {
            auto remembered = table_.recall(alias, variant);
            if (remembered) {
                taken_.emplace_back(alias, variant);
                found = found ? found : std::move(remembered);
            }
        }
        return found;
    }

    ExportTable& table_;
    // The memory is empty at most first loads; it is then not asked for every new vehicle.
    bool anyRemembered_;
    ListedKeys listed_;
    std::vector<std::int64_t> leavingRows_;
    // PORADI by ALIAS and CJ; of two rows with the same key the first.
    std::unordered_map<std::string, std::int64_t> leaving_;
    std::unordered_set<std::int64_t> handedOver_;
    // ALIAS and CJ of the memories the vehicle being appended took.
    std::vector<std::pair<std::string, std::string>> taken_;
    std::size_t restored_ = 0;
};

void restore(VehicleQuery& query, const ExportRecord& decisions, std::span<const FieldId> fields) {
    for (const FieldId id : fields) {
        query.setText(id, decisions.text(id));
    }
}

// A vehicle coming back gets the dealer's decisions first, so that the merge treats it as a
// vehicle it knows; the four flags that the merge takes from the stock come back after it.
void appendVehicle(VehicleQuery& query, const InterchangeRecord& record, Decisions& decisions) {
    query.append();
    const auto restored = decisions.take(storedKey(record.cj), record.alias);
    const auto remembered = std::span(kRememberedFields);
    if (restored) {
        restore(query, *restored, remembered.first(kStockFlagsFrom));
    }
    setFields(query, record);
    if (restored) {
        restore(query, *restored, remembered.subspan(kStockFlagsFrom));
    }
}

// Most vehicles come back from the stock as they were: their rows are left unwritten.
void updateVehicle(VehicleQuery& query, const InterchangeRecord& record) {
    const ExportRecord before = query.record();
    query.edit();
    setFields(query, record);
    if (query.record() == before) {
        query.cancel();
    } else {
        query.post();
    }
}

void loadRecord(VehicleQuery& query, const InterchangeRecord& record, Decisions& decisions) {
    if (query.locateCj(storedKey(record.cj))) {
        updateVehicle(query, record);
        return;
    }
    appendVehicle(query, record, decisions);
    query.post();
    decisions.settle();
}

// Deletes every row whose key the records do not list, letter case ignored.
void deleteUnlisted(VehicleQuery& query, Decisions& decisions) {
    for (const std::int64_t poradi : decisions.leavingRows()) {
        if (query.locatePoradi(poradi)) {
            decisions.rowLeaves(query.record());
            query.deleteRow();
        }
    }
}

class RecordList : public RecordSource {
public:
    explicit RecordList(const std::vector<InterchangeRecord>& records)
        : records_(records) {}

    void forEachKey(const std::function<void(const std::string&)>& visit) override {
        for (const auto& record : records_) {
            visit(record.cj);
        }
    }
    void forEachRecord(const std::function<void(const InterchangeRecord&)>& visit) override {
        for (const auto& record : records_) {
            visit(record);
        }
    }

private:
    const std::vector<InterchangeRecord>& records_;
};

// Both walks read the file through the one descriptor opened first: an extraction that
// replaces the file meanwhile (by a rename) cannot give the second walk other records than
// the keys the first one read.
class InterchangeFile : public RecordSource {
public:
    explicit InterchangeFile(const std::filesystem::path& file)
        : reader_(file) {}

    void forEachKey(const std::function<void(const std::string&)>& visit) override {
        reader_.rewind();
        std::string key;
        while (reader_.nextKey(key)) {
            visit(key);
        }
    }
    void forEachRecord(const std::function<void(const InterchangeRecord&)>& visit) override {
        reader_.rewind();
        InterchangeRecord record;
        while (reader_.next(record)) {
            visit(record);
        }
    }

private:
    InterchangeReader reader_;
};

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

std::size_t loadRecords(RecordSource& source, ExportTable& table, VehicleQuery& query) {
    ListedKeys listed(source);
    UpdatesSuspended suspended(query);
    WriteGuard guard(query);
    table.forgetOlderThan(kRememberDays);
    Decisions decisions(table, std::move(listed));
    try {
        source.forEachRecord(
            [&](const InterchangeRecord& record) { loadRecord(query, record, decisions); });
    } catch (...) {
        // What was posted stays written; the deletion pass does not run. The error that
        // ended the load is the one to report, even when the commit fails as well.
        query.cancel();
        try {
            guard.commit();
        } catch (const Error&) {
        }
        throw;
    }
    deleteUnlisted(query, decisions);
    guard.commit();
    query.first();
    return decisions.restored();
}

std::size_t loadRecords(const std::vector<InterchangeRecord>& records, ExportTable& table,
                        VehicleQuery& query) {
    RecordList source(records);
    return loadRecords(source, table, query);
}

std::size_t loadInterchangeFile(const std::filesystem::path& file, ExportTable& table,
                                VehicleQuery& query) {
    InterchangeFile source(file);
    return loadRecords(source, table, query);
}

} // namespace kobrenta
