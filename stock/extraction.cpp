#include "stock/extraction.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/textfile.h"
#include "installation/aliases.h"
#include "installation/directories.h"
#include "stock/codetables.h"
#include "stock/interchange.h"
#include "stock/paradox/table.h"
#include "stock/photofinder.h"
#include "stock/stockrules.h"

#include <filesystem>
#include <optional>

namespace kobrenta {
namespace {

constexpr std::size_t kMaxPhotoLines = 255;

// What every vehicle of one extraction shares.
struct ExtractionContext {
    int vatRate = kDefaultVatRate;
    bool skipReserved = false;
};

// A yes/no read from a field: a logical reads "True"; a text is yes when it starts with
// "T" or "Y", as the database engine reads a text as a flag.
bool isYes(const std::string& text) {
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

const char* flag(bool yes) {
    return yes ? "1" : "0";
}

// The tables of one stock database, open for the whole walk over its vehicles.
class StockTables {
public:
    explicit StockTables(const Alias& alias)
        : alias_(alias)
        , overview_(tablePath("Prehledy.DB"), alias.codePage)
        , intake_(tablePath("Prijeti.DB"), alias.codePage) {}

    paradox::Table& overview() { return overview_; }
    paradox::Table& intake() { return intake_; }
    // TSvyb.DB for the equipment variant "0", TScheck.DB otherwise; each opened once, when
    // first needed.
    paradox::Table& equipment(const std::string& variant) {
        auto& table = variant == "0" ? tsvyb_ : tscheck_;
        if (!table) {
            table.emplace(tablePath(variant == "0" ? "TSvyb.DB" : "TScheck.DB"), alias_.codePage);
        }
        return *table;
    }

private:
    std::filesystem::path tablePath(const char* name) const {
        return fsPath(alias_.directory + name);
    }

    Alias alias_;
    paradox::Table overview_;
    paradox::Table intake_;
    std::optional<paradox::Table> tsvyb_;
    std::optional<paradox::Table> tscheck_;
};

std::string field(const paradox::Table& table, const char* name, std::size_t width = 0) {
    std::string value = table.text(name);
    if (width != 0 && value.size() > width) {
        value.resize(width);
    }
    return value;
}

// "_WEB" or else "_MAX" variant of every photo of the overview's list that exists on disk,
// each followed by ",". The listed file itself is never taken.
std::string photoList(const std::string& fotky, const std::string& dataDirectory,
                      PhotoFinder& finder) {
    std::string list;
    const auto lines = splitLines(fotky);
    for (std::size_t i = 0; i < lines.size() && i < kMaxPhotoLines; ++i) {
        const std::string path = dataDirectory + withSlashes(lines[i]);
        const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
        const std::string_view name = fileNamePart(path);
        const auto dot = name.rfind('.');
        const std::string extension(dot == std::string_view::npos ? "" : name.substr(dot));
        auto found = finder.find(stem + "_WEB" + extension);
        if (!found) {
            found = finder.find(stem + "_MAX" + extension);
        }
        if (found) {
            list += *found + ",";
        }
    }
    return list;
}

void applyTechnicalData(InterchangeRecord& r, const std::string& technical,
                        std::vector<std::string>& items) {
    if (technical.empty()) {
        return;
    }
    if (technical.size() > 2) {
        items = technicalItems(technical);
    }
    r.rezerva4 = flag(technicalItem(items, 16, 10) == "A");
    r.rezerva1 = bodyType(technicalItem(items, 4, 10), technicalItem(items, 24));
}

void applyDates(InterchangeRecord& r, const paradox::Table& intake) {
    const auto registration =
        registrationDate(field(intake, "PROVOZ_OD", 15), field(intake, "MESIC_VYROBY", 15),
                         field(intake, "ROK_VYROBY", 15));
    r.datumVyroby = registration.shown;
    r.stkDo = field(intake, "STK_DO", 15);
    r.datumVyrobyXml = checkedIsoDate(registration.iso);
    r.stkDoXml = checkedIsoDate(inspectionIsoDate(r.stkDo));
}

// The values that come from the intake record, in the order the rules build them.
void applyIntake(InterchangeRecord& r, const paradox::Table& intake, int vatRate) {
    r.druhVozidla = kindCode(field(intake, "DRUH_VOZIDLA"));
    r.znacka = field(intake, "ZNACKA_VOZIDLA");
    r.poznamka = field(intake, "VYKUP_REZERVA2");

    std::vector<std::string> items;
    applyTechnicalData(r, field(intake, "VYKUP_REZERVA1"), items);
    r.model = technicalItem(items, 1);
    r.typ = technicalItem(items, 2);
    r.rezerva2 = technicalItem(items, 5, 10);
    r.rezerva3 = technicalItem(items, 19, 10);
    r.stat = technicalItem(items, 26, 10);

    r.barva = field(intake, "BARVA_VOZIDLA");
    r.barvaXml = colourCode(r.barva);
    r.statXml = countryCode(r.stat);
    r.metaliza = flag(isYes(field(intake, "METALIZA")));
    r.palivo = field(intake, "PALIVO", 15);
    const FuelCodes fuel = fuelCodes(r.palivo);
    r.palivoXml = fuel.code;
    r.lpg = fuel.lpg;
    r.oznaceniKm = "km";
    r.najeto = odometerReading(field(intake, "STAV_TACHOM", 15));
    if (technicalItem(items, 23, 5) == "A") {
        r.cenaVozidla = netPrice(r.cenaVozidla, vatRate);
        r.poznamka = "CENA BEZ DPH, " + r.poznamka;
    }
    applyDates(r, intake);
    r.prvMajitel = flag(field(intake, "POCET_MAJITELU", 15) == "1");
    r.servisKn = flag(technicalItem(items, 18, 10) == "A");
    const bool leasing = technicalItem(items, 13, 10) == "B";
    r.stavVozidlaXml = leasing ? "inz_leasing" : "inz_used";
    r.stavVozidla = cp1250::fromUtf8(leasing ? "Převzetí leasingu" : "ojeté");
    r.cenaMena = "CZK";
    r.obsah = field(intake, "OBSAH_MOTORU", 15);
    r.celkHmotnost = field(intake, "NOSNOST", 15);
}

InterchangeRecord extractVehicle(StockTables& tables, const StockDatabase& database,
                                 const std::string& dataDirectory, PhotoFinder& photos,
                                 const ExtractionContext& context) {
    const paradox::Table& overview = tables.overview();
    const std::string orderNumber = field(overview, "CIS_ZAK", 15);
    InterchangeRecord r;
    r.cj = database.prefix + orderNumber;
    r.alias = database.alias;
    r.cenaVozidla = field(overview, "Prodej_Cena", 15);
    r.vykon = field(overview, "VYKON", 15);
    r.fotky = photoList(field(overview, "Fotky"), dataDirectory, photos);

    std::string variant;
    if (tables.intake().locate("CIS_ZAK", orderNumber)) {
        applyIntake(r, tables.intake(), context.vatRate);
        variant = field(tables.intake(), "VARIANTA_TS", 15);
    }
    paradox::Table& equipment = tables.equipment(variant);
    if (equipment.locate("CIS_ZAK", orderNumber)) {
        const EquipmentCoding coding = codeEquipment(field(equipment, "VYBAVA"));
        r.vybava = coding.text;
        r.vybavaXml = coding.codes;
        r.vybavaDoPoznamky = coding.uncoded == ", " ? std::string() : coding.uncoded;
    }
    return r;
}

std::size_t extractDatabase(const StockDatabase& database, const Aliases& aliases,
                            const std::string& hostDir, const ExtractionContext& context,
                            InterchangeWriter& out) {
    const auto alias = aliases.find(database.alias);
    if (!alias) {
        throw Error(cp1250::fromUtf8("Alias ") + database.alias +
                    cp1250::fromUtf8(" není definován (soubor aliases.ini)."));
    }
    static const std::string kOnOffer = cp1250::fromUtf8("nabízeno");
    StockTables tables(*alias);
    paradox::Table& overview = tables.overview();
    const std::string dataDirectory = hostDir + database.dataDirName;
    // The photos of a database lie in its own data directory: what the finder learnt of
    // them is of no use to the next database.
    PhotoFinder photos;
    std::size_t vehicles = 0;
    overview.first();
    for (std::uint32_t i = 0; i < overview.recordCount(); ++i, overview.next()) {
        const bool reserved = context.skipReserved && !overview.text("REZ_JMENO").empty();
        if (overview.text("STAV_ZAKAZKY") == kOnOffer && !reserved) {
            out.add(extractVehicle(tables, database, dataDirectory, photos, context));
            ++vehicles;
        }
    }
    return vehicles;
}

// Without the list no database is known to be enabled, and an empty interchange file would
// make the loader delete every vehicle with the dealer's marks and photo choices. A missing
// list is therefore an error that leaves the export table as it is; a list that enables no
// database is the dealer's choice and empties the table.
TextLines readDatabaseList(const std::string& path) {
    auto lines = readTextFile(fsPath(path));
    if (!lines) {
        throw Error(cp1250::fromUtf8("Seznam skladových databází ") + path +
                    cp1250::fromUtf8(" nelze přečíst; vozidla pro export zůstávají beze změny."));
    }
    return std::move(*lines);
}

} // namespace

std::size_t extractStock(const Directories& directories, const Aliases& aliases) {
    const auto route = readTextFile(fsPath(directories.program + kRouteFileName));
    const std::string hostDir = hostDirectory(route ? route->line(1) : std::string());
    const auto databaseList = readDatabaseList(directories.program + kDatabaseListFileName);
    const auto parameters = IniFile::load(fsPath(hostDir + "Data/INI/parametry.ini"));

    ExtractionContext context;
    context.vatRate = vatRate(parameters ? &*parameters : nullptr);
    context.skipReserved = std::filesystem::exists(
        fsPath(directories.installRoot + "WWW_Export/Data/Rezervovana_ne.ddd"));

    // Each record goes to the file as it is made; the file replaces the old one only when
    // every database has been read.
    InterchangeWriter out(fsPath(directories.program + std::string(kInterchangeFileName)));
    std::size_t vehicles = 0;
    for (const auto& database : enabledDatabases(databaseList)) {
        vehicles += extractDatabase(database, aliases, hostDir, context, out);
    }
    out.commit();
    return vehicles;
}

} // namespace kobrenta
