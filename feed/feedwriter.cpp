#include "feed/feedwriter.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "feed/base64.h"
#include "feed/md5.h"
#include "feed/outputfile.h"
#include "feed/photolists.h"
#include "feed/vehiclefields.h"
#include "feed/xmltext.h"
#include "stock/vehiclequery.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kobrenta {
namespace {

constexpr std::string_view kEol = "\r\n";
// Pictures are read in whole blocks of 48 Base64 lines, so a block ends a line.
constexpr std::size_t kPhotoBlockBytes = 24 * 48 * kBase64LineBytes;

struct Element {
    std::string_view tag;
    std::string_view field;
};

constexpr std::array<Element, 27> kVehicleElements = {{
    {"id", "CJ"},
    {"kind", "DRUH_VOZIDLA"},
    {"manufacturer", "ZNACKA"},
    {"model", "MODEL"},
    {"type", "TYP"},
    {"color", "BARVA_XML"},
    {"state", "STAT_XML"},
    {"fuel", "PALIVO_XML"},
    {"tachometr_unit", "OZNACENI_KM"},
    {"tachometr", "NAJETO"},
    {"made_date", "DATUM_VYROBY_XML"},
    {"engine_power", "VYKON"},
    {"engine_volume", "OBSAH"},
    {"typkar", "REZERVA1"},
    {"dveri", "REZERVA2"},
    {"pocet_mist", "REZERVA3"},
    {"first_owner", "PRV_MAJITEL"},
    {"service_book", "SERVIS_KN"},
    {"lpg", "LPG"},
    {"metallic", "METALIZA"},
    {"stk", "STK_DO_XML"},
    {"buy_type", "STAV_VOZIDLA_XML"},
    {"price_base", "CENA_VOZIDLA"},
    {"price_currency_code", "CENA_MENA"},
    {"nehavarovano", "REZERVA4"},
    {"doplnkova_vybava", "VYBAVA_DO_POZNAMKY"},
    {"note", "POZNAMKA"},
}};

constexpr std::array<std::string_view, 6> kPhotoFields = {"FOTO1", "FOTO2", "FOTO3",
                                                          "FOTO4", "FOTO5", "FOTO6"};
constexpr std::array<std::string_view, 6> kShowFields = {"ZOB_FOTO1", "ZOB_FOTO2", "ZOB_FOTO3",
                                                         "ZOB_FOTO4", "ZOB_FOTO5", "ZOB_FOTO6"};

// A picture file read in blocks; the file errors in the program's words.
class PictureFile {
public:
    explicit PictureFile(const std::filesystem::path& path)
        : path_(path)
        , fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw systemError(cp1250::fromUtf8("Nelze otevřít soubor ") + shownPath(path), errno);
        }
    }
    ~PictureFile() { ::close(fd_); }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Fills `block` as far as the file goes; a short block is the last one.
    std::size_t read(std::string& block) {
        std::size_t filled = 0;
        while (filled < block.size()) {
            const ssize_t count = ::read(fd_, block.data() + filled, block.size() - filled);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                throw systemError(cp1250::fromUtf8("Nelze číst soubor ") + shownPath(path_), errno);
            }
            if (count == 0) {
                break;
            }
            filled += static_cast<std::size_t>(count);
        }
        return filled;
    }

private:
    std::filesystem::path path_;
    int fd_;
};

class FeedWriter {
public:
    FeedWriter(const FeedInput& input)
        : input_(input)
        , out_(fsPath(input.programDir + kFeedFileName), OutputFile::Mode::Replace)
        , records_(input.settings.downloadPhotos
                       ? PhotoRecords::load(fsPath(input.programDir + kPhotoRecordsFileName))
                       : PhotoRecords())
        , addressStart_(input.photoBaseUrl + cp1250::toLower(input.clientName) + "/obr/") {
        block_.resize(kPhotoBlockBytes);
    }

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
            if (vehicle::isYes(query.record(), "OZNACENO")) {
                writeCar(query.record());
            }
        }
    }

    void writeCar(const ExportRecord& car) {
        line("    <car>");
        for (const Element& e : kVehicleElements) {
            element("      ", e.tag, vehicle::text(car, e.field));
        }
        writeEquipment(vehicle::text(car, "VYBAVA_XML"));
        line("      <photos>");
        writePhotos(car);
        line("      </photos>");
        line("    </car>");
        ++counts_.vehicles;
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
        std::string key = vehicle::text(car, "CJ");
        const SlotNames& names = records_.find(key.empty() ? "xxxxx" : key);
        const std::size_t slots = input_.settings.firstPhotoOnly ? 1 : 6;
        for (std::size_t slot = 0; slot < slots; ++slot) {
            const std::string path = vehicle::text(car, kPhotoFields[slot]);
            if (!path.empty() && vehicle::isYes(car, kShowFields[slot]) && isFile(path)) {
                writePhoto(slot, path, names[slot]);
            }
        }
    }

    static bool isFile(const std::string& path) {
        std::error_code ignored;
        return std::filesystem::is_regular_file(fsPath(path), ignored);
    }

    void writePhoto(std::size_t slot, const std::string& path, const std::string& recordName) {
        line("        <photo>");
        const std::string hostName = chooseHostFileName(recordName, hostList_);
        if (hostName.empty()) {
            embedPhoto(fsPath(path));
        } else {
            element("          ", "url", addressStart_ + hostName);
            ++counts_.photosReferenced;
        }
        line(slot == 0 ? "          <main>1</main>" : "          <main>0</main>");
        line("        </photo>");
    }

    // The picture goes to the feed and to Obr.b64 block by block, never whole in memory.
    // Obr.b64 keeps the working file's own layout: no line end after a last, short block.
    void embedPhoto(const std::filesystem::path& picture) {
        PictureFile source(picture);
        OutputFile copy(fsPath(input_.programDir + kEmbeddedPhotoFileName),
                        OutputFile::Mode::Overwrite);
        out_.write("          <b64>");
        bool lineEndHeld = false;
        std::size_t count = 0;
        while ((count = source.read(block_)) > 0) {
            encoded_.clear();
            appendBase64Lines(std::string_view(block_).substr(0, count), encoded_);
            out_.write(encoded_);
            copy.write(lineEndHeld ? kEol : std::string_view());
            copy.write(std::string_view(encoded_).substr(0, encoded_.size() - kEol.size()));
            lineEndHeld = true;
            if (count < block_.size()) {
                lineEndHeld = count % (48 * kBase64LineBytes) == 0;
                break;
            }
        }
        copy.write(lineEndHeld ? kEol : std::string_view());
        copy.commit();
        line("</b64>");
        ++counts_.photosEmbedded;
    }

    const FeedInput& input_;
    OutputFile out_;
    PhotoRecords records_;
    HostPhotoList hostList_;
    std::string addressStart_;
    FeedCounts counts_;
    std::string block_;
    std::string encoded_;
};

} // namespace

FeedCounts writeFeed(VehicleQuery& query, const FeedInput& input) {
    return FeedWriter(input).write(query);
}

} // namespace kobrenta
