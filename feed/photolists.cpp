/*
 * Builds and reads the two photo lists. photoRecordEntries turns the 27-line records of Aktual.txt
 * into 7-line entries (key, then six host file names), and refreshPhotoRecords writes them to
 * Aktual_Obr.txt through writeListFile. PhotoRecords::load reads those 7-line entries back into a
 * map by key. HostPhotoList holds upper-cased names, and chooseHostFileName checks record names
 * against it.
 */
#include "feed/photolists.h"

#include "base/cp1250.h"
#include "base/paths.h"
#include "base/textfile.h"
#include "feed/outputfile.h"
#include "installation/directories.h"
#include "installation/installationfiles.h"

namespace kobrenta {
namespace {

// One key line plus six slot names: the shape appendRecord writes and PhotoRecords::load reads.
constexpr std::size_t kRecordLines = 7;
constexpr std::size_t kStockRecordLines = 27;
constexpr std::size_t kFirstPhotoLine = 18;
constexpr std::size_t kKeyLine = 24;

// Lives for the whole program, so find() can return a reference even when no record matches.
const SlotNames kNoNames{};

bool anyPhoto(const TextLines& lines, std::size_t recordStart) {
    for (std::size_t slot = 0; slot < 6; ++slot) {
        if (!lines.line(recordStart + kFirstPhotoLine + slot).empty()) {
            return true;
        }
    }
    return false;
}

void appendRecord(const TextLines& lines, std::size_t start, std::vector<std::string>& out) {
    out.push_back(hostFileName(lines.line(start + kKeyLine)));
    for (std::size_t slot = 0; slot < 6; ++slot) {
        out.push_back(hostFileName(lines.line(start + kFirstPhotoLine + slot)));
    }
}

std::filesystem::path stockPhotosFile(const Directories& directories) {
    const std::filesystem::path inExportData =
        fsPath(directories.exportData + kStockPhotosFileName);
    // A failing existence check counts as absent, so the name relative to the current directory is
    // used then.
    std::error_code ignored;
    return std::filesystem::exists(inExportData, ignored) ? inExportData
                                                          : fsPath(kStockPhotosFileName);
}

} // namespace

void writeListFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    // Replace mode leaves the old list in place when anything throws before commit().
    OutputFile output(file, OutputFile::Mode::Replace);
    output.write(joinLines(lines));
    output.commit();
}

std::string_view photoNamePart(std::string_view text) {
    // Example: "C:\FOTO\A.JPG" gives "A.JPG" and "C:A.JPG" gives "A.JPG", while "1234/07" stays
    // whole.
    const std::size_t separator = text.find_last_of("\\:");
    return separator == std::string_view::npos ? text : text.substr(separator + 1);
}

std::string hostFileName(std::string_view text) {
    // Upper-cases before cutting, so both lists compare names in one letter case.
    return std::string(photoNamePart(cp1250::toUpper(text)));
}

PhotoRecords PhotoRecords::load(const std::filesystem::path& file) {
    PhotoRecords records;
    const std::optional<TextLines> lines = readTextFile(file);
    if (!lines) {
        return records;
    }
    for (std::size_t start = 0; start < lines->count(); start += kRecordLines) {
        SlotNames& names = records.records_[lines->line(start + 1)];
        for (std::size_t slot = 0; slot < 6; ++slot) {
            names[slot] = lines->line(start + 2 + slot);
        }
    }
    return records;
}

const SlotNames& PhotoRecords::find(const std::string& key) const {
    const auto it = records_.find(key);
    // A missing key gives the shared all-empty names, never an inserted entry.
    return it == records_.end() ? kNoNames : it->second;
}

HostPhotoList HostPhotoList::load(const std::filesystem::path& file) {
    HostPhotoList list;
    if (const std::optional<TextLines> lines = readTextFile(file)) {
        for (const std::string& name : lines->all()) {
            list.add(name);
        }
    }
    return list;
}

void HostPhotoList::add(std::string_view name) {
    upperNames_.insert(cp1250::toUpper(name));
}

bool HostPhotoList::contains(std::string_view name) const {
    return upperNames_.contains(cp1250::toUpper(name));
}

std::string chooseHostFileName(const std::string& recordName, const HostPhotoList& hostList) {
    if (recordName.empty()) {
        return {};
    }
    // A name of four characters or fewer keeps no stem: "AB.J" looks for "_MAX.JPG". For
    // "AB12.JPG" the large name is "AB12_MAX.JPG".
    const std::size_t stem = recordName.size() > 4 ? recordName.size() - 4 : 0;
    std::string large = recordName.substr(0, stem) + "_MAX.JPG";
    if (hostList.contains(large)) {
        return large;
    }
    return hostList.contains(recordName) ? recordName : std::string();
}

std::vector<std::string> photoRecordEntries(const TextLines& stockPhotos) {
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < stockPhotos.count(); start += kStockRecordLines) {
        // Lines are counted from 1, so the record's line n is start + n.
        if (!stockPhotos.line(start + kKeyLine).empty() && anyPhoto(stockPhotos, start)) {
            appendRecord(stockPhotos, start, entries);
        }
    }
    return entries;
}

PhotoHostNames refreshPhotoRecords(const Directories& directories, const std::string& builtinHost,
                                   const std::string& clientName, bool downloadPhotos) {
    // The host and client names are read first, so they are returned even when photos are not
    // downloaded or Aktual.txt is missing.
    PhotoHostNames names;
    names.ftpHost =
        readPhotoHostName(fsPath(directories.settings + kPhotoHostFileName), builtinHost);
    names.clientName = readClientName(fsPath(kClientFileName),
                                      fsPath(directories.settings + kClientFileName), clientName);
    if (!downloadPhotos) {
        return names;
    }
    const std::optional<TextLines> stockPhotos = readTextFile(stockPhotosFile(directories));
    if (!stockPhotos) {
        return names;
    }
    writeListFile(fsPath(directories.program + kPhotoRecordsFileName),
                  photoRecordEntries(*stockPhotos));
    return names;
}

} // namespace kobrenta
