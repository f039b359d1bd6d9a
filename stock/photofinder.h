#pragma once

// Finds the stock's photo files on disk. The host program ran on Windows, where letter case
// in file and folder names does not matter, and photos copied from there keep names like
// "Foto/123_1_WEB.JPG": a file is found when its folders and its name match without regard
// to case (an exact name wins). A name that is on disk as given costs one look at it; a
// directory is listed, once and remembered, only when a name in it is not, so that tens of
// thousands of tests cost no more than the listings.

#include "base/descriptor.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kobrenta {

class PhotoFinder {
public:
    // The path of the file at `path` (windows-1250) with the letter case its folders and its
    // name have on disk; nothing when there is no such file.
    std::optional<std::string> find(const std::string& path);

private:
    struct Listing {
        std::unordered_set<std::string> files;
        // Upper-case name -> name on disk; the first in name order when several fold alike.
        std::unordered_map<std::string, std::string> filesByFoldedName;
        std::unordered_set<std::string> folders;
        std::unordered_map<std::string, std::string> foldersByFoldedName;
    };
    bool isFileIn(const std::string& folder, const std::string& name);
    const Listing& listing(const std::string& directory);
    // The directory (ending in "/", or empty for the current one) as it is on disk; as given
    // when no folder matches.
    const std::string& onDisk(const std::string& directory);

    std::unordered_map<std::string, Listing> listings_;
    std::unordered_map<std::string, std::string> directories_;
    std::unordered_map<std::string, Descriptor> folders_;
};

} // namespace kobrenta
