#pragma once

// Finds the stock's photo files on disk. The host program ran on Windows, where letter case
// in file names does not matter, and photos copied from there keep names like "123_1_WEB.JPG":
// a file is found when its name matches without regard to case. Each directory is listed once
// and remembered, so that tens of thousands of tests cost no more than the listings.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kobrenta {

class PhotoFinder {
public:
    // The path of the file at `path` (windows-1250), its name's letter case as it is on disk;
    // nothing when there is no such file.
    std::optional<std::string> find(const std::string& path);

private:
    struct Listing {
        std::unordered_set<std::string> names;
        // Upper-case name -> name on disk; the first in name order when several fold alike.
        std::unordered_map<std::string, std::string> byFoldedName;
    };
    const Listing& listing(const std::string& directory);

    std::unordered_map<std::string, Listing> listings_;
};

} // namespace kobrenta
