#pragma once

// The error texts the program shows in English, word for word. They are the texts of the
// earlier program's libraries (its socket component, its zip component and its number
// conversion): the dealer's support and the users of the earlier program know these errors
// by exactly these words, so they are kept as they are and never translated. Every other
// error text of the program is Czech. All of them are plain ASCII, so they are windows-1250
// as they stand.

#include <string>
#include <string_view>

namespace kobrenta::english {

// --- The FTP connection ---------------------------------------------------------------------

// A TCP connect (control or passive data connection) did not complete within its limit.
inline constexpr std::string_view kConnectTimedOut = "Connect timed out.";
// A connect while a connection is open or being opened; the open one is left alone.
inline constexpr std::string_view kAlreadyConnected = "Already connected.";
// A reply line longer than the connection accepts.
inline constexpr std::string_view kMaxLineLengthExceeded = "Max line length exceeded.";

// --- The settings files ---------------------------------------------------------------------

// A line that should hold a whole number and does not, quoted as it stands.
inline std::string notAValidInteger(std::string_view line) {
    return "'" + std::string(line) + "' is not a valid integer value";
}

// --- The zip packer -------------------------------------------------------------------------
// `quotedPath` is the archive's path in quotation marks, as the packer shows it.

inline std::string unableToCreate(std::string_view quotedPath) {
    return "Unable to create \n" + std::string(quotedPath);
}

inline std::string notAValidZipFile(std::string_view quotedPath) {
    return std::string(quotedPath) + "\nis not a valid Zip file.";
}

inline constexpr std::string_view kErrorReadingCentralFileHeader =
    "Error reading CentralFileHeader.";

// The three guards that refuse an add before anything is written.
inline constexpr std::string_view kNoArchiveNamed = "A Zip file must be openned or created before\n"
                                                    "Adding, Deleting or Extracting files.";
inline constexpr std::string_view kNoFilesSelected = "No files have been selected.";
inline constexpr std::string_view kSpannedArchive =
    "Cannot Add, Delete or Extract from a multiple disk Zip file...\n"
    "Merge this Zip file onto the hard disk before retrying.";

} // namespace kobrenta::english
