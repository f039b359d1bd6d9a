#pragma once

// Values built into the program: the hosts and names a fresh installation starts with, and
// the passwords, which the executable holds only in scrambled or hidden form, never as plain
// text, and the keys.
// Servery.ini beside the program may override the addresses.

#include <string>
#include <string_view>

namespace kobrenta::builtin {

// Default of settings line 6: the ad server's FTP host.
inline constexpr std::string_view kAdServerFtpHost = "ftp.kobrenta.cz";
// The photo host's FTP host before FTP_Host.ddd is read.
inline constexpr std::string_view kPhotoHostFtpHost = "ftp.vendrix.cz";
// Host of the ad server's import address.
inline constexpr std::string_view kImportHost = "www.kobrenta.cz";
// The photo host's web address under which each dealer's photos are published.
inline constexpr std::string_view kPhotoBaseUrl = "http://foto.vendrix.cz/";
// The photo host's credentials file.
inline constexpr std::string_view kCredentialsUrl = "http://info.tebla.cz/config/Tebla.zip";
// The built-in account of the photo host (its password: photoHostPassword()).
inline constexpr std::string_view kPhotoHostUserName = "utexpkzafb";
// Keys of the three scrambled lines of the credentials file: host, user name, password.
inline constexpr std::string_view kCredentialsHostKey = "4827";
inline constexpr std::string_view kCredentialsUserKey = "613";
inline constexpr std::string_view kCredentialsPasswordKey = "90514";
// Default of settings line 4: the placeholder user name on the ad server.
inline constexpr std::string_view kPlaceholderUserName = "novy_prodejce";
// Default of settings line 7: the FTP user name.
inline constexpr std::string_view kFtpUserName = "bzqwmdomqdzl";

// The application title: the caption of the packer's information boxes and progress dialog.
inline constexpr std::string_view kApplicationTitle = "kobrenta-export";

// Key of the FTP password line of Kobrenta.ddd: adding on load, subtracting on save.
inline constexpr std::string_view kSettingsPasswordKey = "417";

// The FTP password of the ad server that every settings save writes (scrambled).
std::string fixedFtpPassword();

// The FTP password a start uses while no Kobrenta.ddd exists.
std::string defaultFtpPassword();

// The photo host's password, unscrambled from its stored form.
std::string photoHostPassword();

} // namespace kobrenta::builtin
