#pragma once

// The working files of a send, all in the program directory, and the texts built from them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kobrenta {

struct SendFiles {
    std::filesystem::path feed;    // prg.ddd, written by the feed writer
    std::filesystem::path copy;    // <client>.xml, the copy that goes into the archive
    std::filesystem::path archive; // prg.zip
    std::string remoteName;        // <client>.zip on the server, windows-1250

    // `programDir` ends in "/"; `clientName` as Sys_Nast.txt holds it (windows-1250).
    static SendFiles in(std::string_view programDir, std::string_view clientName);
};

// The size text of the question before an upload: "1.0 MB" from 1048576 bytes on (one
// decimal), below that whole kilobytes, nearest ("1024 kB"); the decimal separator is the
// locale's.
std::string sizeText(std::int64_t bytes, char decimalPoint);

// Size of a regular file in bytes; Error naming the file when it is missing, unreadable or
// not a regular file.
std::int64_t regularFileSize(const std::filesystem::path& file);

// Copies a regular file, replacing the destination; Error naming the file on any failure (a
// full disk names itself: writeError).
void copyRegularFile(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace kobrenta
