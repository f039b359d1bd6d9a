#include "stock/photofinder.h"

#include "app/cp1250.h"
#include "app/paths.h"

#include <filesystem>

namespace kobrenta {

std::optional<std::string> PhotoFinder::find(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(directory.size());
    if (name.empty()) {
        return std::nullopt;
    }
    const Listing& files = listing(directory);
    if (files.names.contains(name)) {
        return path;
    }
    const auto it = files.byFoldedName.find(cp1250::toUpper(name));
    if (it == files.byFoldedName.end()) {
        return std::nullopt;
    }
    return directory + it->second;
}

const PhotoFinder::Listing& PhotoFinder::listing(const std::string& directory) {
    const auto known = listings_.find(directory);
    if (known != listings_.end()) {
        return known->second;
    }
    Listing& files = listings_[directory];
    std::error_code ec;
    const auto fsDir = directory.empty() ? std::filesystem::path(".") : fsPath(directory);
    for (auto it = std::filesystem::directory_iterator(fsDir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (!it->is_directory(ec)) {
            std::string name = fromFsPath(it->path().filename());
            auto [entry, added] = files.byFoldedName.try_emplace(cp1250::toUpper(name), name);
            if (!added && name < entry->second) {
                entry->second = name;
            }
            files.names.insert(std::move(name));
        }
    }
    return files;
}

} // namespace kobrenta
