#include "tools/demo/installation.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "base/scramble.h"
#include "base/textfile.h"
#include "installation/builtins.h"
#include "tools/demo/demostock.h"
#include "tools/stockgen/photos.h"
#include "tools/stockgen/stocktables.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kobrenta::demo {
namespace {

namespace fs = std::filesystem;
using stockgen::StockVehicle;

constexpr int kDatabases = 2;
constexpr std::size_t kAktualRecordLines = 27;

// The folders of the installation, below its root.
struct Layout {
    fs::path root;
    fs::path program() const { return root / "PRG"; }
    fs::path stockData(int database) const {
        return root / (database == 1 ? "Data" : "Data" + std::to_string(database));
    }
    fs::path exportData() const { return root / "WWW_Export" / "Data"; }
    fs::path settings() const { return exportData() / "Setting"; }
    fs::path exportTable() const { return root / "WWW_Export" / "DB"; }
    fs::path adServer() const { return root / "adserver"; }
    fs::path ftpPhotos(const std::string& client) const {
        return adServer() / "ftp" / "WWW" / client / "Obr";
    }
    fs::path webPhotos(const std::string& client) const {
        return adServer() / "http" / "foto" / client / "obr";
    }
};

std::string cp(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

// A folder as the program's files name it: windows-1250, ending in "/".
std::string directoryText(const fs::path& dir) {
    const std::string utf8 = dir.string() + "/";
    const std::string text = cp1250::fromUtf8(utf8);
    if (cp1250::toUtf8(text) != utf8)
        throw std::runtime_error("the folder name " + utf8 +
                                 " has characters that windows-1250 cannot hold");
    return text;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

void writeLines(const fs::path& path, const std::vector<std::string>& lines) {
    fs::create_directories(path.parent_path());
    writeTextFile(path, lines);
}

void checkFolderIsOurs(const fs::path& dir) {
    if (!fs::exists(dir))
        return;
    if (!fs::is_directory(dir))
        throw std::runtime_error(dir.string() + " is not a folder");
    const bool empty = fs::directory_iterator(dir) == fs::directory_iterator();
    if (!empty && !fs::exists(dir / kMarkerFile))
        throw std::runtime_error(dir.string() +
                                 " holds files of something else; choose an empty or new folder");
}

const std::string kDefaultFtpHost = "127.0.0.1:" + std::to_string(kFtpPort);
const std::string kDefaultHttpHost = "127.0.0.1:" + std::to_string(kHttpPort);

// Every address of the program points at the stand-in ad server on loopback.
void writeServerAddresses(const Layout& layout, const std::string& ftp, const std::string& http) {
    writeLines(layout.program() / "Servery.ini",
               {"[Kobrenta]", "FtpHost=" + ftp, "ImportHost=" + http, "", "[Foto]",
                "FtpHost=" + ftp, "BaseUrl=http://" + http + "/foto/",
                "CredentialsUrl=http://" + http + "/config/Tebla.zip"});
    writeLines(layout.settings() / "FTP_Host.ddd", {ftp});
}

void writeProgramFolder(const Layout& layout, const fs::path& program) {
    fs::create_directories(layout.program());
    // Copied beside and renamed, so that a copy that is running meanwhile is not disturbed.
    const fs::path target = layout.program() / "kobrenta-export";
    const fs::path copy = layout.program() / "kobrenta-export.new";
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::rename(copy, target);
    writeLines(layout.program() / "aliases.ini",
               {"[BAZAR]", "PATH=" + directoryText(layout.exportTable()), "", "[BAZAR1]",
                "PATH=" + directoryText(layout.stockData(1)), "", "[BAZAR2]",
                "PATH=" + directoryText(layout.stockData(2))});
    // Any path inside the host's data: the host folder is cut at its second "/" from the end.
    writeLines(layout.program() / "Route.ddd", {directoryText(layout.stockData(1))});
    writeLines(layout.program() / "Route_Seznam_Zobraz.ddd",
               {"TRUE", "TRUE", "FALSE", "FALSE", "FALSE"});
    writeServerAddresses(layout, kDefaultFtpHost, kDefaultHttpHost);
}

// Photos with a _WEB variant, except one vehicle whose photos only have a _MAX one.
std::vector<std::string> photoVariantsOf(const StockVehicle& vehicle) {
    if (vehicle.cisZak == "31003")
        return {"_MAX"};
    return {"_WEB"};
}

void writeStockDatabase(const Layout& layout, int database,
                        const std::vector<StockVehicle>& stock) {
    const fs::path dir = layout.stockData(database);
    fs::create_directories(dir);
    stockgen::writeStockTables(dir, stock);
    for (const StockVehicle& vehicle : stock)
        stockgen::writePhotos(dir, vehicle, photoVariantsOf(vehicle));
}

void writeHostSettings(const Layout& layout) {
    writeLines(layout.stockData(1) / "INI" / "parametry.ini",
               {"[DPH]", "DPHZaklSaz=21", "DPHSnizSaz=12", "", "[Tisk]", "PocetKopii=2"});
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// The header of a 24-bit Windows bitmap whose rows need no padding (width a multiple of 4).
std::string bitmapHeader(std::uint32_t width, std::uint32_t height) {
    std::string header = "BM";
    appendLittleEndian(header, 54 + width * height * 3, 4); // file size
    appendLittleEndian(header, 0, 4);
    appendLittleEndian(header, 54, 4); // offset of the pixels
    for (const std::uint32_t value : {40u, width, height})
        appendLittleEndian(header, value, 4);
    appendLittleEndian(header, 1, 2);  // planes
    appendLittleEndian(header, 24, 2); // bits per pixel
    header.append(24, '\0');           // no compression; sizes and palette left to readers
    return header;
}

// The grid's photo icon, a 24 x 16 bitmap of a camera: a grey body with a light lens.
std::string photoIcon() {
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    std::string bmp = bitmapHeader(kWidth, kHeight);
    for (int y = kHeight - 1; y >= 0; --y) { // the bottom row comes first
        for (int x = 0; x < kWidth; ++x) {
            const bool lens = (x - 12) * (x - 12) + (y - 8) * (y - 8) <= 16;
            const bool body =
                (y >= 3 && y <= 13 && x >= 2 && x <= 21) || (y == 2 && x >= 8 && x <= 14);
            bmp.append(3, lens ? char(0xE0) : body ? char(0x50) : char(0xFF));
        }
    }
    return bmp;
}

void writeExportSettings(const Layout& layout) {
    fs::create_directories(layout.settings());
    writeBytes(layout.settings() / "Foto.bmp", photoIcon());
    writeLines(layout.exportData() / "Rezim_Pr.ddd", {"PASIVE"});
    writeLines(layout.settings() / "Sys_Nast.txt", {cp("AUTO NOVÁK s.r.o."), "AutoNovak"});
    writeLines(layout.settings() / "Hlavicka.txt",
               {cp("AUTO NOVÁK s.r.o."), cp("Prodej a výkup ojetých vozidel"), cp("IČ: 25874123"),
                cp("Průmyslová 1284"), cp("Kolín"), "280 02", "321 712 450", "321 712 451",
                "603 458 217", "prodej@autonovak.example", "www.autonovak.example",
                cp("Více než 40 vozů skladem, výkup za hotové, protiúčet, financování na "
                   "splátky i leasing."),
                cp("Po–Pá 8:00–18:00, So 8:00–12:00"), cp("Ke každému vozu zimní pneu zdarma."),
                cp("Středočeský kraj")});
}

// A record of the photo service's list: lines 18 to 23 the photos, line 24 the key; the
// program reads nothing else, the rest shows the vehicle as the service lists it.
std::vector<std::string> aktualRecord(const StockVehicle& vehicle, const std::string& key,
                                      const std::string& stockFolder) {
    std::vector<std::string> lines(kAktualRecordLines);
    lines[0] = vehicle.znackaVozidla;
    lines[1] = vehicle.prodejCena;
    lines[2] = vehicle.barvaVozidla;
    lines[3] = vehicle.palivo;
    for (std::size_t slot = 0; slot < 6 && slot < vehicle.fotky.size(); ++slot)
        lines[17 + slot] = stockFolder + "\\" + vehicle.fotky[slot];
    lines[23] = key;
    lines[24] = vehicle.stavZakazky;
    return lines;
}

// Vehicles on offer that have photos; keys with the database prefix, as two databases are
// enabled.
void writeAktual(const Layout& layout, const std::vector<std::vector<StockVehicle>>& stocks) {
    std::vector<std::string> lines;
    for (int database = 1; database <= kDatabases; ++database) {
        const std::string prefix(1, char('A' + database - 1));
        const std::string folder = layout.stockData(database).filename().string();
        for (const StockVehicle& vehicle : stocks[std::size_t(database - 1)]) {
            if (vehicle.stavZakazky != cp("nabízeno") || vehicle.fotky.empty())
                continue;
            const auto record = aktualRecord(vehicle, prefix + vehicle.cisZak, folder);
            lines.insert(lines.end(), record.begin(), record.end());
        }
    }
    writeLines(layout.exportData() / "Aktual.txt", lines);
}

// The photo host's credentials file: the marker, then the host, user and password scrambled
// so that the program's unscrambling (adding with each line's key) gives them back.
std::vector<std::string> credentialsLines(const std::string& ftp) {
    const auto hidden = [](const std::string& plain, std::string_view key) {
        return scramble(plain, key, ScrambleDirection::Subtract);
    };
    return {"1", hidden(ftp, builtin::kCredentialsHostKey),
            hidden(kPhotoHostUser, builtin::kCredentialsUserKey),
            hidden(kPhotoHostPassword, builtin::kCredentialsPasswordKey)};
}

// The host file name of a photo line, as the records refresh derives it.
std::string hostName(const std::string& photoLine) {
    return cp1250::toUpper(fileNamePart(withSlashes(photoLine)));
}

void copyPhoto(const fs::path& from, const std::vector<fs::path>& folders,
               const std::string& name) {
    for (const fs::path& folder : folders)
        fs::copy_file(from, folder / cp1250::toUtf8(name), fs::copy_options::overwrite_existing);
}

// The photo host of the stand-in ad server: for every second vehicle of database 1 with photos,
// its first two photos lie there under their host names (the vehicle with only _MAX photos
// under the large variant's name), so a feed holds referenced and embedded photos. They lie in
// the FTP tree the listing reads and below the photo base address of the web server.
void writePhotoHost(const Layout& layout, const std::vector<StockVehicle>& stock) {
    const std::string client = "AutoNovak";
    const std::vector<fs::path> folders = {layout.ftpPhotos(client),
                                           layout.webPhotos(cp1250::toLower(client))};
    for (const fs::path& folder : folders)
        fs::create_directories(folder);
    bool take = true;
    for (const StockVehicle& vehicle : stock) {
        if (vehicle.stavZakazky != cp("nabízeno") || vehicle.fotky.empty())
            continue;
        for (std::size_t slot = 0; take && slot < 2 && slot < vehicle.fotky.size(); ++slot) {
            const fs::path local =
                layout.stockData(1) / cp1250::toUtf8(withSlashes(vehicle.fotky[slot]));
            std::string name = hostName(vehicle.fotky[slot]);
            if (photoVariantsOf(vehicle).front() == "_MAX")
                name = name.substr(0, name.size() - 4) + "_MAX.JPG";
            copyPhoto(local, folders, name);
        }
        take = !take;
    }
    writeLines(layout.adServer() / "http" / "config" / "Tebla.zip",
               credentialsLines(kDefaultFtpHost));
}

// The stand-in ad server's FTP accounts (tools/standin/adserver.py): the dealer's, whose
// home receives the archives (the password of a fresh installation and the one every
// settings save writes), and the photo host's, from its credentials file and built in.
void writeServerAccounts(const Layout& layout) {
    const std::string dealer(builtin::kFtpUserName);
    writeLines(layout.adServer() / "accounts.txt",
               {dealer + "\t" + builtin::defaultFtpPassword() + "\tkobrenta",
                dealer + "\t" + builtin::fixedFtpPassword() + "\tkobrenta",
                std::string(kPhotoHostUser) + "\t" + kPhotoHostPassword + "\t.\telr",
                std::string(builtin::kPhotoHostUserName) + "\t" + builtin::photoHostPassword() +
                    "\t.\telr"});
}

fs::path withoutTrailingSeparator(const fs::path& dir) {
    const fs::path normal = fs::absolute(dir).lexically_normal();
    return normal.has_filename() || normal == normal.root_path() ? normal : normal.parent_path();
}

} // namespace

void pointAtServers(const fs::path& dir, const std::string& ftpHost, const std::string& httpHost) {
    const Layout layout{withoutTrailingSeparator(dir)};
    writeServerAddresses(layout, ftpHost, httpHost);
    writeLines(layout.adServer() / "http" / "config" / "Tebla.zip", credentialsLines(ftpHost));
}

void createDemoInstallation(const fs::path& dir, const fs::path& program) {
    const Layout layout{withoutTrailingSeparator(dir)};
    directoryText(layout.root); // fails early on a name the program's files cannot hold
    if (!fs::is_regular_file(program))
        throw std::runtime_error("no program file " + program.string() + "; build it first");
    checkFolderIsOurs(layout.root);
    fs::create_directories(layout.root);
    writeLines(layout.root / kMarkerFile, {"kobrenta-export demo installation"});
    writeProgramFolder(layout, program);
    std::vector<std::vector<StockVehicle>> stocks;
    for (int database = 1; database <= kDatabases; ++database) {
        stocks.push_back(demoStock(database));
        writeStockDatabase(layout, database, stocks.back());
    }
    writeHostSettings(layout);
    writeExportSettings(layout);
    writeAktual(layout, stocks);
    writePhotoHost(layout, stocks.front());
    writeServerAccounts(layout);
    fs::create_directories(layout.exportTable());
}

} // namespace kobrenta::demo
