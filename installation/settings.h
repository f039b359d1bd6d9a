#pragma once

// The settings file Kobrenta.ddd beside the program: nine lines that the settings page shows
// and edits. The struct is what the page binds to; the feed and the upload read their values
// at the moment of use.

#include <filesystem>
#include <string>

namespace kobrenta {

struct Settings {
    bool downloadPhotos = false;    // line 1: "Stahovat foto ze serveru Vendrix"
    bool firstPhotoOnly = false;    // line 2: "Odesílat jen první FOTO (přednastavení)"
    std::string selectionLimitText; // line 3 as the combo box shows it
    int selectionLimit = 0;         // line 3 as a number
    std::string userName;           // line 4: user name on the ad server
    std::string userPassword;       // line 5
    std::string ftpServer;          // line 6
    std::string ftpUserName;        // line 7
    std::string ftpPassword;        // line 8, unscrambled
    std::string importAddress;      // line 9: import address of the last transfer

    // The values that apply while no Kobrenta.ddd exists.
    static Settings defaults();
};

inline constexpr const char* kSettingsFileName = "Kobrenta.ddd";

// Reads the settings file into `settings`, line by line. A file that cannot be opened gives
// every default. A line 3 that is no whole number throws Error with the conversion text
// ("'<line>' is not a valid integer value"); lines 1 and 2 and the limit's text are then
// already set and lines 4 to 9 are left as they were.
void loadSettings(const std::filesystem::path& file, Settings& settings);

// Writes the settings file whole, through a temporary file and a rename. Line 8 is always the
// ad server's fixed FTP password, scrambled; `settings.ftpPassword` is never written. Returns
// false, writing nothing, when the file cannot be created; throws Error when writing fails.
bool saveSettings(const std::filesystem::path& file, const Settings& settings);

// The selection limit of a limit text (see parseWholeNumber); throws Error with the
// conversion text when it is no whole number.
int parseSelectionLimit(const std::string& text);

} // namespace kobrenta
