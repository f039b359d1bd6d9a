#pragma once

// The demo installation: a folder laid out as a dealer's PC has it, with the program in
// PRG/, two stock databases of the host program with photos, the host's and the export's
// settings files, and aliases and server addresses that keep every connection on loopback.
// Below adserver/ lie the files of the stand-in ad server: its FTP root (ftp/, with the photo
// host's photos in WWW/<client>/Obr/) and its web root (http/, with the photo host's
// credentials file config/Tebla.zip and the photos below foto/<client>/obr/).

#include <filesystem>
#include <string>

namespace kobrenta::demo {

// Where the stand-in ad server of the demo listens (FTP and HTTP), on 127.0.0.1.
inline constexpr int kFtpPort = 2121;
inline constexpr int kHttpPort = 8080;

// The photo host's FTP account that the credentials file of the stand-in web server names.
inline constexpr const char* kPhotoHostUser = "fotohost";
inline constexpr const char* kPhotoHostPassword = "fotky-demo";

// Builds the installation in `dir` with a copy of `program` as PRG/kobrenta-export (a copy:
// the program finds its folder through /proc/self/exe, which resolves a link). Building it
// again replaces what it wrote and keeps what the program wrote since (the export table,
// Kobrenta.ddd). Refuses a folder that holds something else. Throws std::runtime_error.
void createDemoInstallation(const std::filesystem::path& dir, const std::filesystem::path& program);

// Points every address of an installation (Servery.ini, FTP_Host.ddd and the photo host's
// credentials file) at a stand-in ad server on other ports, as the tests start theirs.
void pointAtServers(const std::filesystem::path& dir, const std::string& ftpHost,
                    const std::string& httpHost);

// The marker file by which a folder is known to be a demo installation.
inline constexpr const char* kMarkerFile = ".kobrenta-demo";

} // namespace kobrenta::demo
