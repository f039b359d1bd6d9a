#include "feed/hostlisting.h"

#include "base/error.h"
#include "base/scramble.h"
#include "base/textfile.h"
#include "feed/photolists.h"
#include "installation/builtins.h"
#include "transfer/httpclient.h"

#include <system_error>

namespace kobrenta {
namespace {

std::string unscrambled(const std::string& line, std::string_view key) {
    // Only the first 20 characters of the line are unscrambled; the rest is dropped.
    return scramble(std::string_view(line).substr(0, 20), key, ScrambleDirection::Add);
}

std::vector<std::string> listedNames(FtpConnection& connection, const std::string& clientName) {
    std::vector<std::string> names = connection.listNames(photoDirectoryPattern(clientName)).names;
    for (std::string& name : names) {
        name = hostFileName(name);
    }
    return names;
}

} // namespace

std::optional<PhotoHostCredentials> parseCredentials(const std::string& text) {
    const TextLines lines(splitLines(text));
    // Any first line other than exactly "1", an empty text included, yields no credentials.
    if (lines.line(1).substr(0, 50) != "1") {
        return std::nullopt;
    }
    return PhotoHostCredentials{unscrambled(lines.line(2), builtin::kCredentialsHostKey),
                                unscrambled(lines.line(3), builtin::kCredentialsUserKey),
                                unscrambled(lines.line(4), builtin::kCredentialsPasswordKey)};
}

PhotoHostCredentials fetchCredentials(const std::string& url, const std::filesystem::path& file,
                                      std::chrono::milliseconds limit) {
    if (!downloadToFile(url, file, limit)) {
        return {};
    }
    // The file is removed only after a successful read; if the read fails, it stays on disk.
    const std::optional<std::string> text = readFile(file);
    if (!text) {
        return {};
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return parseCredentials(*text).value_or(PhotoHostCredentials{});
}

FtpLogin photoHostLogin(const PhotoHostCredentials& credentials, const std::string& photoHost,
                        const std::string& builtinPassword, bool passive) {
    // Credentials with an empty host are ignored whole, even when they carry a user or password.
    if (!credentials.host.empty()) {
        return {credentials.host, credentials.user, credentials.password, passive};
    }
    return {photoHost, std::string(builtin::kPhotoHostUserName), builtinPassword, passive};
}

std::string photoDirectoryPattern(const std::string& clientName) {
    return "WWW\\" + clientName + "\\Obr\\*.*";
}

void writeHostPhotoList(FtpConnection& connection, const std::string& clientName,
                        bool downloadPhotos, const std::filesystem::path& listFile) {
    try {
        const std::vector<std::string> names =
            downloadPhotos ? listedNames(connection, clientName) : std::vector<std::string>();
        writeListFile(listFile, names);
        connection.disconnect();
    } catch (const Error&) {
        // The listing keeps no connection open behind it: the upload's connect must find it
        // closed.
        connection.disconnect();
        // The caller gets the original Error, but only after the connection is closed.
        throw;
    }
}

} // namespace kobrenta
