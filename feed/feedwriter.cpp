#include "feed/feedwriter.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "feed/feedrecord.h"
#include "feed/md5.h"
#include "feed/outputfile.h"
#include "feed/photoencoding.h"
#include "feed/photolists.h"
#include "feed/xmltext.h"
#include "store/vehiclequery.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kobrenta {
namespace {

constexpr std::string_view kEol = "\r\n";

struct Element {
    std::string_view tag;
    FieldId field;
};

constexpr std::array<Element, 27> kVehicleElements = {{
    {feedtag::kKey, field::CJ},
    {"kind", field::DRUH_VOZIDLA},
    {feedtag::kMake, field::ZNACKA},
    {feedtag::kModel, field::MODEL},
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
    {feedtag::kPrice, field::CENA_VOZIDLA},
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

    WrittenFeed write(const FeedRows& rows) {
        writeHead();
        writeVehicles(rows);
        close("  ", "cars");
        close("", "cars");
        out_.flush(); // the feed first: a full disk is then told for the feed
        writeWorkingFile();
        out_.commit();
        writeRecord();
        return written_;
    }

private:
    // What the writer writes goes to the feed, and as an XML parser reads it to the
    // collector of the feed's record: markup as elements, text as characters.
    void text(std::string_view ascii) {
        out_.write(ascii);
        vehicles_.characters(ascii);
    }

    void eol() {
        out_.write(kEol);
        vehicles_.characters("\n"); // a parser reads each line end as LF
    }

    void startTag(std::string_view indent, std::string_view tag) {
        text(indent);
        out_.write("<");
        out_.write(tag);
        out_.write(">");
        recordable_ = vehicles_.start(tag) && recordable_;
    }

    void endTag(std::string_view tag) {
        out_.write("</");
        out_.write(tag);
        out_.write(">");
        vehicles_.end(tag);
        eol();
    }

    // An element whose children follow on lines of their own.
    void open(std::string_view indent, std::string_view tag) {
        startTag(indent, tag);
        eol();
    }

    void close(std::string_view indent, std::string_view tag) {
        text(indent);
        endTag(tag);
    }

    void element(std::string_view indent, std::string_view tag, std::string_view value) {
        startTag(indent, tag);
        unassignedBytes_ =
            unassignedBytes_ || std::any_of(value.begin(), value.end(), cp1250::isUnassigned);
        out_.write(escapeXml(value));
        vehicles_.characters(cp1250::toUtf8(parsedXmlText(value)));
        endTag(tag);
    }

    void writeHead() {
        out_.write(R"(<?xml version="1.0" encoding="windows-1250" ?>)");
        eol();
        out_.write(R"(<cars xmlns:xs="http://www.w3.org/2001/XMLSchema" >)");
        vehicles_.start("cars");
        eol();
        open("  ", "cars");
        element("    ", "client", input_.settings.userName);
        element("    ", "md5", md5Hex(input_.settings.userPassword));
        open("    ", "Prodejce");
        writeSeller(input_.seller);
        close("    ", "Prodejce");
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

    void writeVehicles(const FeedRows& rows) {
        hostList_ = HostPhotoList::load(fsPath(input_.programDir + kHostPhotoListFileName));
        rows([this](const ExportRecord& car) { writeCar(car); });
    }

    void writeCar(const ExportRecord& car) {
        unassignedBytes_ = false;
        unreadablePhoto_ = false;
        open("    ", feedtag::kCar);
        for (const Element& e : kVehicleElements) {
            element("      ", e.tag, car.text(e.field));
        }
        writeEquipment(car.text(field::VYBAVA_XML));
        open("      ", feedtag::kPhotos);
        writePhotos(car);
        close("      ", feedtag::kPhotos);
        close("    ", feedtag::kCar);
        ++written_.counts.vehicles;
        countFindings(car);
    }

    void countFindings(const ExportRecord& car) {
        written_.vehiclesWithUnassignedBytes += unassignedBytes_ ? 1 : 0;
        if (unreadablePhoto_) {
            written_.vehiclesWithUnreadablePhotos.push_back(vehicleName(car));
        }
    }

    static std::string vehicleName(const ExportRecord& car) {
        const std::string name = car.text(field::ZNACKA_TYP);
        return name.empty() ? car.text(field::CJ) : car.text(field::CJ) + " " + name;
    }

    // Each semicolon ends one item; what follows the last one is no item.
    void writeEquipment(std::string_view codes) {
        open("      ", "equipment");
        for (std::size_t end = codes.find(';'); end != std::string_view::npos;
             end = codes.find(';')) {
            element("      ", "equipment_id", codes.substr(0, end));
            codes.remove_prefix(end + 1);
        }
        close("      ", "equipment");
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
        open("        ", "photo");
        if (hostName.empty()) {
            embedPhoto(fsPath(path));
        } else {
            element("          ", "url", addressStart_ + hostName);
            ++written_.counts.photosReferenced;
        }
        element("          ", "main", slot == 0 ? "1" : "0");
        close("        ", "photo");
    }

    void embedPhoto(const std::filesystem::path& picture) {
        startTag("          ", feedtag::kEmbeddedPhoto);
        encoder_.encode(picture, out_, [this](std::string_view lines) { collectLines(lines); });
        endTag(feedtag::kEmbeddedPhoto);
        lastEmbedded_ = picture;
        ++written_.counts.photosEmbedded;
    }

    // Lines of Base64, each ended by CR LF, as a parser reads them.
    void collectLines(std::string_view lines) {
        parsedLines_.clear();
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\r', at);
            parsedLines_.append(lines.substr(at, end - at));
            parsedLines_ += '\n';
            at = end + kEol.size();
        }
        vehicles_.characters(parsedLines_);
    }

    // Obr.b64 holds the last embedded photo after a run, as it always has; it is written
    // once, at the end, since nothing reads it while the feed is written.
    void writeWorkingFile() {
        if (lastEmbedded_) {
            encoder_.writeWorkingFile(*lastEmbedded_,
                                      fsPath(input_.programDir + kEmbeddedPhotoFileName));
        }
    }

    // The record only spares the preview reading the feed: one that cannot be written is
    // left out (and an older one removed), and the preview reads the feed instead.
    void writeRecord() noexcept {
        const std::filesystem::path feed = fsPath(input_.programDir + kFeedFileName);
        try {
            const std::optional<FeedIdentity> identity = identityOf(feed);
            if (recordable_ && identity) {
                writeFeedRecord(recordPathOf(feed), {*identity, vehicles_.finish()});
                return;
            }
        } catch (const std::exception&) {
            // removed below
        }
        std::error_code ignored;
        std::filesystem::remove(recordPathOf(feed), ignored);
    }

    const FeedInput& input_;
    OutputFile out_;
    PhotoRecords records_;
    HostPhotoList hostList_;
    std::string addressStart_;
    WrittenFeed written_;
    PhotoEncoder encoder_;
    std::optional<std::filesystem::path> lastEmbedded_;
    FeedVehicleCollector vehicles_; // the feed's record
    std::string parsedLines_;
    bool recordable_ = true; // no more vehicles than a reader takes
    // What the vehicle being written met so far.
    bool unassignedBytes_ = false;
    bool unreadablePhoto_ = false;
};

} // namespace

FeedRows markedRows(const VehicleQuery& query) {
    return [&query](const std::function<void(const ExportRecord&)>& visit) {
        query.forEachRow([&](const ExportRecord& car) {
            if (car.isYes(field::OZNACENO)) {
                visit(car);
            }
        });
    };
}

WrittenFeed writeFeed(const FeedRows& rows, const FeedInput& input) {
    return FeedWriter(input).write(rows);
}

} // namespace kobrenta
