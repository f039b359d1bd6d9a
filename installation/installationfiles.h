#pragma once

// The four small files of the dealer's installation that the program only reads: the FTP
// transfer mode, the client name, the seller header of the feed and the photo host's FTP
// host. A file that cannot be opened leaves its defaults, without a message.

#include <filesystem>
#include <string>

namespace kobrenta {

enum class TransferMode { Passive, Active };

// Rezim_Pr.ddd: "ACTIVE" or "PASIVE" on the first line (exact, letter case counts) sets the
// mode; anything else, or no file, leaves `current`.
TransferMode readTransferMode(const std::filesystem::path& file, TransferMode current);

// Sys_Nast.txt: the client name is line 2. The file in the current directory wins over the
// one in the settings directory; with neither, the name keeps `current`.
std::string readClientName(const std::filesystem::path& inCurrentDir,
                           const std::filesystem::path& inSettingsDir, const std::string& current);

// Hlavicka.txt: the fourteen values of the seller header (line 3 is not used).
struct SellerHeader {
    std::string firma;          // line 1
    std::string popisCinnosti;  // line 2
    std::string uliceCp;        // line 4
    std::string mesto;          // line 5
    std::string psc;            // line 6
    std::string telefon;        // line 7
    std::string fax;            // line 8
    std::string mobil;          // line 9
    std::string email;          // line 10
    std::string web;            // line 11
    std::string popisRozsireny; // line 12
    std::string provozniDoba;   // line 13
    std::string akcniNabidka;   // line 14
    std::string region;         // line 15
};
SellerHeader readSellerHeader(const std::filesystem::path& file);

// FTP_Host.ddd: line 1 is the photo host's FTP host; `builtinHost` without the file.
std::string readPhotoHostName(const std::filesystem::path& file, const std::string& builtinHost);

inline constexpr const char* kTransferModeFileName = "Rezim_Pr.ddd";
inline constexpr const char* kClientFileName = "Sys_Nast.txt";
inline constexpr const char* kSellerHeaderFileName = "Hlavicka.txt";
inline constexpr const char* kPhotoHostFileName = "FTP_Host.ddd";

} // namespace kobrenta
