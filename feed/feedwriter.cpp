#include "feed/feedwriter.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "feed/md5.h"
#include "feed/outputfile.h"
#include "feed/photoencoding.h"
#include "feed/photolists.h"
#include "feed/xmltext.h"
#include "store/vehiclequery.h"

#include <algorithm>
#include <array>

namespace kobrenta {
namespace {

constexpr std::string_view kEol = "\r\n";

struct Element {
    std::string_view tag;
    FieldId field;
};

constexpr std::array<Element, 27> kVehicleElements = {{
    {"id", field::CJ},
    {"kind", field::DRUH_VOZIDLA},
    {"manufacturer", field::ZNACKA},
    {"model", field::MODEL},
    {"type", field::TYP},
    {"color", field::BARVA_XML},
    {"state", field::STAT_XML},
    {"fuel", field::PALIVO_XML},
    {"tachometr_unit", field::OZNACENI_KM},
    {"tachometr", field::NAJETO},
    {"made_date", field::DATUM_VYROBY_XML},
    {"engine_power", field::VYKON},
    {"engine_volume", field::OBSAH},
    {"typkar", field::REZERVA1},
    {"dveri", field::REZERVA2},
    {"pocet_mist", field::REZERVA3},
    {"first_owner", field::PRV_MAJITEL},
    {"service_book", field::SERVIS_KN},
    {"lpg", field::LPG},
    {"metallic", field::METALIZA},
    {"stk", field::STK_DO_XML},
    {"buy_type", field::STAV_VOZIDLA_XML},
    {"price_base", field::CENA_VOZIDLA},
    {"price_currency_code", field::CENA_MENA},
    {"nehavarovano", field::REZERVA4},
    {"doplnkova_vybava", field::VYBAVA_DO_POZNAMKY},
    {"note", field::POZNAMKA},
}};

class FeedWriter {
public:
    explicit FeedWriter(const FeedInput& input)
        : input_(input)
        , out_(fsPath(input.programDir + kFeedFileName), OutputFile::Mode::Replace)
        , records_(input.settings.downloadPhotos
                       ? PhotoRecords::load(fsPath(input.programDir + kPhotoRecordsFileName))
                       : PhotoRecords())
        , addressStart_(input.photoBaseUrl + cp1250::toLower(input.clientName) + "/obr/") {}

    FeedCounts write(VehicleQuery& query) {
        writeHead();
        writeVehicles(query);
        line("  </cars>");
        line("</cars>");
        out_.commit();
        return counts_;
    }

private:
    void line(std::string_view text) {
        out_.write(text);
        out_.write(kEol);
    }

    void element(std::string_view indent, std::string_view tag, std::string_view value) {
        out_.write(indent);
        out_.write("<");
        out_.write(tag);
        out_.write(">");
        unassignedBytes_ =
            unassignedBytes_ || std::any_of(value.begin(), value.end(), cp1250::isUnassigned);
        out_.write(escapeXml(value));
        out_.write("</");
        out_.write(tag);
        line(">");
    }

    void writeHead() {
        line(R"(<?xml version="1.0" encoding="windows-1250" ?>)");
        line(R"(<cars xmlns:xs="http://www.w3.org/2001/XMLSchema" >)");
        line("  <cars>");
        element("    ", "client", input_.settings.userName);
        element("    ", "md5", md5Hex(input_.settings.userPassword));
        line("    <Prodejce>");
        writeSeller(input_.seller);
        line("    </Prodejce>");
    }

    void writeSeller(const SellerHeader& s) {
        constexpr std::string_view indent = "      ";
        element(indent, "Firma", s.firma);
        element(indent, "Popis_cinnosti", s.popisCinnosti);
        element(indent, "UliceCP", s.uliceCp);
        element(indent, "PSC", s.psc);
        element(indent, "Mesto", s.mesto);
        element(indent, "Region", s.region);
        element(indent, "Telefon", s.telefon);
        element(indent, "Fax", s.fax);
        element(indent, "Mobil", s.mobil);
        // The ad server has always received the address followed by one blank.
        element(indent, "Email", s.email + " ");
        element(indent, "WEB", s.web);
        element(indent, "Akcni_nabidka", s.akcniNabidka);
        element(indent, "Provozni_doba", s.provozniDoba);
        element(indent, "Popis_rozsireny", s.popisRozsireny);
    }

    void writeVehicles(VehicleQuery& query) {
        hostList_ = HostPhotoList::load(fsPath(input_.programDir + kHostPhotoListFileName));
        const UpdatesSuspended suspended(query);
        for (query.first(); !query.eof(); query.next()) {
            if (query.record().isYes(field::OZNACENO)) {
                writeCar(query.record());
            }
        }
    }

    void writeCar(const ExportRecord& car) {
        unassignedBytes_ = false;
        unreadablePhoto_ = false;
        line("    <car>");
        for (const Element& e : kVehicleElements) {
            element("      ", e.tag, car.text(e.field));
        }
        writeEquipment(car.text(field::VYBAVA_XML));
        line("      <photos>");
        writePhotos(car);
        line("      </photos>");
        line("    </car>");
        ++counts_.vehicles;
        countFindings(car);
    }

    void countFindings(const ExportRecord& car) {
        counts_.vehiclesWithUnassignedBytes += unassignedBytes_ ? 1 : 0;
        if (unreadablePhoto_) {
            counts_.vehiclesWithUnreadablePhotos.push_back(vehicleName(car));
        }
    }

    static std::string vehicleName(const ExportRecord& car) {
        const std::string name = car.text(field::ZNACKA_TYP);
        return name.empty() ? car.text(field::CJ) : car.text(field::CJ) + " " + name;
    }

    // Each semicolon ends one item; what follows the last one is no item.
    void writeEquipment(std::string_view codes) {
        line("      <equipment>");
        for (std::size_t end = codes.find(';'); end != std::string_view::npos;
             end = codes.find(';')) {
            element("      ", "equipment_id", codes.substr(0, end));
            codes.remove_prefix(end + 1);
        }
        line("      </equipment>");
    }

    void writePhotos(const ExportRecord& car) {
        const std::string key = car.text(field::CJ);
        const SlotNames& names = records_.find(key.empty() ? "xxxxx" : key);
        const std::size_t slots = input_.settings.firstPhotoOnly ? 1 : 6;
        for (std::size_t slot = 0; slot < slots; ++slot) {
            const std::string path = car.text(field::foto(slot));
            if (!path.empty() && car.isYes(field::zobFoto(slot)) && isFile(path)) {
                writePhoto(slot, path, names[slot]);
            }
        }
    }

    static bool isFile(const std::string& path) {
        std::error_code ignored;
        return std::filesystem::is_regular_file(fsPath(path), ignored);
    }

    // A photo to embed that cannot be read is left out, so that one damaged file does not
    // keep every other vehicle from the ad server; the caller is told of its vehicle.
    void writePhoto(std::size_t slot, const std::string& path, const std::string& recordName) {
        const std::string hostName = chooseHostFileName(recordName, hostList_);
        if (hostName.empty() && !isEmbeddablePhoto(fsPath(path))) {
            unreadablePhoto_ = true;
            return;
        }
        line("        <photo>");
        if (hostName.empty()) {
            embedPhoto(fsPath(path));
        } else {
            element("          ", "url", addressStart_ + hostName);
            ++counts_.photosReferenced;
        }
        line(slot == 0 ? "          <main>1</main>" : "          <main>0</main>");
        line("        </photo>");
    }

    void embedPhoto(const std::filesystem::path& picture) {
        out_.write("          <b64>");
        encoder_.encode(picture, out_, fsPath(input_.programDir + kEmbeddedPhotoFileName));
        line("</b64>");
        ++counts_.photosEmbedded;
    }

    const FeedInput& input_;
    OutputFile out_;
    PhotoRecords records_;
    HostPhotoList hostList_;
    std::string addressStart_;
    FeedCounts counts_;
    PhotoEncoder encoder_;
    // What the vehicle being written met so far.
    bool unassignedBytes_ = false;
    bool unreadablePhoto_ = false;
};

} // namespace

FeedCounts writeFeed(VehicleQuery& query, const FeedInput& input) {
    return FeedWriter(input).write(query);
}

} // namespace kobrenta
