#pragma once

// The photo host listing: which of the dealer's photos already lie on the photo host. The
// account comes from a credentials file on the web when one is to be had, otherwise from the
// built-in account; the listing names the files of "WWW\<client>\Obr\" and writes them to
// Obr_FTP_List.txt.

#include "transfer/ftpconnection.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace kobrenta {

inline constexpr const char* kCredentialsFileName = "Tebla_info.zip";

struct PhotoHostCredentials {
    std::string host; // may end in ":port"
    std::string user;
    std::string password;
};

// Reads the text of a credentials file: line 1 must be exactly "1" (of its first 50
// characters), lines 2 to 4 are the host, user name and password, each cut to 20 characters
// and unscrambled with its own key. Nothing when line 1 is not "1".
std::optional<PhotoHostCredentials> parseCredentials(const std::string& text);

// Downloads the credentials file into `file` within `limit`, reads it and deletes it. Empty
// credentials when the download fails or the file is not valid.
PhotoHostCredentials fetchCredentials(const std::string& url, const std::filesystem::path& file,
                                      std::chrono::milliseconds limit);

// The login of the listing: the credentials when they name a host, else the built-in account
// on `photoHost` with `builtinPassword`.
FtpLogin photoHostLogin(const PhotoHostCredentials& credentials, const std::string& photoHost,
                        const std::string& builtinPassword, bool passive);

// The path the listing asks for: the client name as read, backslashes as a Windows server
// expects them.
std::string photoDirectoryPattern(const std::string& clientName);

// On a connected photo host: lists the dealer's photo directory when photos are taken from
// the server (else the list stays empty), writes `listFile` with the file names upper-cased
// and closes the connection. Throws Error when the listing or the file failed; `listFile`
// then keeps its previous content. The connection is closed either way.
void writeHostPhotoList(FtpConnection& connection, const std::string& clientName,
                        bool downloadPhotos, const std::filesystem::path& listFile);

} // namespace kobrenta
