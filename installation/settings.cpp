#include "installation/settings.h"

#include "base/cp1250.h"
#include "base/englishtexts.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/scramble.h"
#include "base/textfile.h"
#include "installation/builtins.h"

namespace kobrenta {
namespace {

bool isChecked(const std::string& line) {
    // Only exactly "1" counts as checked; "0", an empty line or " 1" all read as false.
    return line == "1";
}

const char* checkText(bool checked) {
    return checked ? "1" : "0";
}

} // namespace

Settings Settings::defaults() {
    Settings s;
    s.downloadPhotos = true;
    s.selectionLimitText = "150";
    s.selectionLimit = 150;
    s.userName = builtin::kPlaceholderUserName;
    s.userPassword = cp1250::fromUtf8("nezadáno");
    s.ftpServer = builtin::kAdServerFtpHost;
    s.ftpUserName = builtin::kFtpUserName;
    s.ftpPassword = builtin::defaultFtpPassword();
    return s;
}

int parseSelectionLimit(const std::string& text) {
    const auto value = parseWholeNumber(text);
    if (!value) {
        // Throws rather than falling back to a default, which is what stops loadSettings partway
        // through.
        throw Error(english::notAValidInteger(text));
    }
    return *value;
}

void loadSettings(const std::filesystem::path& file, Settings& settings) {
    const auto lines = readTextFile(file);
    if (!lines) {
        // A missing file replaces every field, discarding whatever the caller had put in settings.
        settings = Settings::defaults();
        return;
    }
    settings.downloadPhotos = isChecked(lines->line(1));
    settings.firstPhotoOnly = isChecked(lines->line(2));
    settings.selectionLimitText = lines->line(3);
    // The text is stored before parsing, so a bad limit leaves the new text beside the old number.
    settings.selectionLimit = parseSelectionLimit(lines->line(3));
    settings.userName = lines->line(4);
    settings.userPassword = lines->line(5);
    settings.ftpServer = lines->line(6);
    settings.ftpUserName = lines->line(7);
    // Adding with kSettingsPasswordKey is the counterpart of the subtraction settingsLines uses on
    // save.
    settings.ftpPassword =
        scramble(lines->line(8), builtin::kSettingsPasswordKey, ScrambleDirection::Add);
    settings.importAddress = lines->line(9);
}

namespace {

std::vector<std::string> settingsLines(const Settings& settings) {
    // The order must match the line numbers loadSettings reads; selectionLimit itself is not
    // written, only its text.
    return {
        checkText(settings.downloadPhotos),
        checkText(settings.firstPhotoOnly),
        settings.selectionLimitText,
        settings.userName,
        settings.userPassword,
        settings.ftpServer,
        settings.ftpUserName,
        scramble(builtin::fixedFtpPassword(), builtin::kSettingsPasswordKey,
                 ScrambleDirection::Subtract),
        settings.importAddress,
    };
}

} // namespace

bool saveSettings(const std::filesystem::path& file, const Settings& settings) {
    try {
        writeTextFile(file, settingsLines(settings));
    } catch (const CannotCreateFile&) {
        return false;
    }
    return true;
}

} // namespace kobrenta
