#pragma once

// The central directory of a zip archive, as the packer reads it before and after an add:
// the end record's disk numbers, the archive comment and the names of the entries. Reading
// refuses a file that is no zip archive with the texts the packer has always shown for it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kobrenta {

struct ZipDirectory {
    std::uint16_t diskNumber = 0;      // the disk holding the end record; 0 unless spanned
    std::uint16_t startDiskNumber = 0; // the disk on which the central directory starts
    std::string comment;
    std::vector<std::string> entryNames; // as stored, in directory order

    // An archive spanned over several disks (its end record lies on a later disk).
    bool spanned() const { return diskNumber > 0; }
};

// The 22 bytes of an archive without entries: a bare end record.
std::string emptyZipArchive();

// Reads the directory of `archive`. Throws Error with the quoted path, a line break and
// "is not a valid Zip file." when the file has no end record or its disk numbers exceed
// 1000; with "Error reading CentralFileHeader." when the directory is damaged; and with
// the system's reason when the file cannot be read.
ZipDirectory readZipDirectory(const std::filesystem::path& archive);

// The path in quotation marks, as the packer's English texts show it (windows-1250).
std::string quotedPath(const std::filesystem::path& path);

} // namespace kobrenta
