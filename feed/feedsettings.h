#pragma once

// What the feed writer takes from the settings page at the moment it runs: the window fills
// it from its controls, the batch mode from the settings file.

#include <string>

namespace kobrenta {

struct FeedSettings {
    std::string userName;        // goes into the client element
    std::string userPassword;    // only its digest goes into the feed
    bool downloadPhotos = false; // "Stahovat foto ze serveru Vendrix": photo records used
    bool firstPhotoOnly = false; // "Odesílat jen první FOTO": only slot 1 considered
};

} // namespace kobrenta
