#pragma once

// Servery.ini beside the program: the addresses of the ad server and the photo host, which
// the program otherwise takes from its built-in values. Every FTP host value may end in
// ":port"; the credentials address is a whole http address, the photo base address ends in
// "/". Texts are windows-1250.

#include <filesystem>
#include <string>

namespace kobrenta {

struct ServerAddresses {
    std::string adServerFtpHost;  // [Kobrenta] FtpHost: default of settings line 6
    std::string importHost;       // [Kobrenta] ImportHost: host (and :port) of the import call
    std::string photoHostFtpHost; // [Foto] FtpHost: the photo host before FTP_Host.ddd
    std::string photoBaseUrl;     // [Foto] BaseUrl: where the photo host publishes photos
    std::string credentialsUrl;   // [Foto] CredentialsUrl: the photo host's credentials file

    // The built-in values.
    static ServerAddresses builtIn();
};

inline constexpr const char* kServerAddressesFileName = "Servery.ini";

// The built-in values, each overridden by a non-empty key of the file; all built-in when the
// file cannot be read.
ServerAddresses readServerAddresses(const std::filesystem::path& file);

} // namespace kobrenta
