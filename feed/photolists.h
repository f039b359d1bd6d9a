#pragma once

// The two photo lists that decide between a photo address and an embedded photo: the photo
// records (Aktual_Obr.txt: for each vehicle key the photo host's file names of its six photo
// slots) and the host photo list (Obr_FTP_List.txt: the files that really lie in the dealer's
// photo directory on the photo host). Names are windows-1250.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kobrenta {

class TextLines;
struct Directories;

inline constexpr const char* kPhotoRecordsFileName = "Aktual_Obr.txt";
inline constexpr const char* kHostPhotoListFileName = "Obr_FTP_List.txt";
inline constexpr const char* kStockPhotosFileName = "Aktual.txt";

using SlotNames = std::array<std::string, 6>;

// What follows the last "\" or ":" of a text; the whole text when it holds neither. A "/" is
// part of the name: vehicle keys such as 1234/07 pass through whole.
std::string_view photoNamePart(std::string_view text);
// The file-name part of the upper-cased text (ANSI rules): how both lists hold names.
std::string hostFileName(std::string_view text);

class PhotoRecords {
public:
    // Nothing found when the file cannot be read. A record cut short by the end of the file
    // reads its missing lines as empty; when several records carry one key the last one wins.
    static PhotoRecords load(const std::filesystem::path& file);
    // The six names of the record whose key equals `key` exactly; all empty without one.
    const SlotNames& find(const std::string& key) const;

private:
    std::unordered_map<std::string, SlotNames> records_;
};

class HostPhotoList {
public:
    // Empty when the file does not exist.
    static HostPhotoList load(const std::filesystem::path& file);
    void add(std::string_view name);
    // Letter case is ignored (ANSI rules).
    bool contains(std::string_view name) const;

private:
    std::unordered_set<std::string> upperNames_;
};

// The host file name a photo is referenced by: the large variant (the name without its last
// four characters, then "_MAX.JPG") when the host has it, else the name itself when the host
// has it, else empty (the photo is embedded).
std::string chooseHostFileName(const std::string& recordName, const HostPhotoList& hostList);

// The entries of Aktual_Obr.txt from the lines of Aktual.txt: records of 27 lines, of which
// line 24 is the key and lines 18 to 23 the photos of slots 1 to 6. A record is taken when
// its key and one of its photo lines are not empty; it gives its key and six photo lines,
// each as its host file name.
std::vector<std::string> photoRecordEntries(const TextLines& stockPhotos);

// What the records refresh finds out about the photo host, besides the records.
struct PhotoHostNames {
    std::string ftpHost;    // line 1 of FTP_Host.ddd, or the built-in host
    std::string clientName; // line 2 of Sys_Nast.txt, or the name given
};

// Writes a list file whole, one entry per line, through a temporary file and a rename; throws
// Error when it cannot be written.
void writeListFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Reads the photo host's FTP host and the client name again, then, when photos are taken from
// the server, writes Aktual_Obr.txt in the program directory from the installation's
// Aktual.txt (the one of the export data directory, else the one of the current directory).
// Without an Aktual.txt, Aktual_Obr.txt stays as it was. Throws Error when Aktual_Obr.txt
// cannot be written.
PhotoHostNames refreshPhotoRecords(const Directories& directories, const std::string& builtinHost,
                                   const std::string& clientName, bool downloadPhotos);

} // namespace kobrenta
