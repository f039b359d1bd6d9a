/*
 * Reads the installation's small text files through readTextFile, each function falling back to a
 * value from the caller, or to an empty struct, when the file cannot be read.
 */
#include "installation/installationfiles.h"

#include "base/textfile.h"

namespace kobrenta {

TransferMode readTransferMode(const std::filesystem::path& file, TransferMode current) {
    const auto lines = readTextFile(file);
    if (!lines) {
        return current;
    }
    // Both spellings are compared exactly; "PASSIVE", "active" or "ACTIVE " keep current.
    if (lines->line(1) == "ACTIVE") {
        return TransferMode::Active;
    }
    if (lines->line(1) == "PASIVE") {
        return TransferMode::Passive;
    }
    return current;
}

std::string readClientName(const std::filesystem::path& inCurrentDir,
                           const std::filesystem::path& inSettingsDir, const std::string& current) {
    // Only existence is tested: an existing but unreadable file in the current directory gives
    // current, without trying the settings copy.
    const auto& file = std::filesystem::exists(inCurrentDir) ? inCurrentDir : inSettingsDir;
    const auto lines = readTextFile(file);
    return lines ? lines->line(2) : current;
}

SellerHeader readSellerHeader(const std::filesystem::path& file) {
    const auto lines = readTextFile(file);
    if (!lines) {
        return {};
    }
    const auto& l = *lines;
    return {l.line(1), l.line(2),  l.line(4),  l.line(5),  l.line(6),  l.line(7),  l.line(8),
            l.line(9), l.line(10), l.line(11), l.line(12), l.line(13), l.line(14), l.line(15)};
}

std::string readPhotoHostName(const std::filesystem::path& file, const std::string& builtinHost) {
    const auto lines = readTextFile(file);
    return lines ? lines->line(1) : builtinHost;
}

} // namespace kobrenta
