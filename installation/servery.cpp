/*
 * Starts from the built-in addresses and replaces each with the matching Servery.ini key when that
 * key is present and non-empty, then puts the photo base address into directory form with
 * asDirectory.
 */
#include "installation/servery.h"

#include "base/inifile.h"
#include "base/paths.h"
#include "installation/builtins.h"

namespace kobrenta {
namespace {

// An absent key and an empty one both keep the current value, so a blank key in the file cannot
// clear an address.
void override(const IniFile& ini, const char* section, const char* key, std::string& value) {
    const std::optional<std::string> found = ini.value(section, key);
    if (found && !found->empty()) {
        value = *found;
    }
}

} // namespace

ServerAddresses ServerAddresses::builtIn() {
    return {std::string(builtin::kAdServerFtpHost), std::string(builtin::kImportHost),
            std::string(builtin::kPhotoHostFtpHost), std::string(builtin::kPhotoBaseUrl),
            std::string(builtin::kCredentialsUrl)};
}

ServerAddresses readServerAddresses(const std::filesystem::path& file) {
    ServerAddresses addresses = ServerAddresses::builtIn();
    const std::optional<IniFile> ini = IniFile::load(file);
    if (!ini) {
        return addresses;
    }
    override(*ini, "Kobrenta", "FtpHost", addresses.adServerFtpHost);
    override(*ini, "Kobrenta", "ImportHost", addresses.importHost);
    override(*ini, "Foto", "FtpHost", addresses.photoHostFtpHost);
    override(*ini, "Foto", "BaseUrl", addresses.photoBaseUrl);
    override(*ini, "Foto", "CredentialsUrl", addresses.credentialsUrl);
    addresses.photoBaseUrl = asDirectory(addresses.photoBaseUrl);
    return addresses;
}

} // namespace kobrenta
