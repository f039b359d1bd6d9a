#include "stock/photofinder.h"

#include "base/cp1250.h"
#include "base/paths.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace kobrenta {
namespace {

// The name on disk that `name` stands for: itself when it exists, else the one that differs
// only in letter case.
const std::string* match(const std::string& name, const std::unordered_set<std::string>& exact,
                         const std::unordered_map<std::string, std::string>& folded) {
    if (const auto it = exact.find(name); it != exact.end()) {
        return &*it;
    }
    const auto it = folded.find(cp1250::toUpper(name));
    return it == folded.end() ? nullptr : &it->second;
}

void remember(std::string name, std::unordered_set<std::string>& exact,
              std::unordered_map<std::string, std::string>& folded) {
    auto [entry, added] = folded.try_emplace(cp1250::toUpper(name), name);
    if (!added && name < entry->second) {
        entry->second = name;
    }
    exact.insert(std::move(name));
}

} // namespace

std::optional<std::string> PhotoFinder::find(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(directory.size());
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string& folder = onDisk(directory);
    // Most photos are on disk under the very name the stock gives: one look at that name
    // spares listing a folder of tens of thousands of files and holding the listing.
    if (isFileIn(folder, name)) {
        return folder + name;
    }
    const Listing& entries = listing(folder);
    const std::string* found = match(name, entries.files, entries.filesByFoldedName);
    if (found == nullptr) {
        return std::nullopt;
    }
    return folder + *found;
}

// What the listing counts as a file: anything there that is not a folder (a link to a folder
// counts as the folder). Looked at from the folder, opened once: the kernel then walks one
// name instead of the whole path.
bool PhotoFinder::isFileIn(const std::string& folder, const std::string& name) {
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
        const auto fsDir = folder.empty() ? std::filesystem::path(".") : fsPath(folder);
        known =
            folders_.try_emplace(folder, ::open(fsDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
                .first;
    }
    struct stat info {};
    return known->second.get() >= 0 &&
           ::fstatat(known->second.get(), fsPath(name).c_str(), &info, 0) == 0 &&
           !S_ISDIR(info.st_mode);
}

const std::string& PhotoFinder::onDisk(const std::string& directory) {
    if (const auto known = directories_.find(directory); known != directories_.end()) {
        return known->second;
    }
    std::string resolved = directory;
    std::error_code ec;
    if (!directory.empty() && directory != "/" &&
        !std::filesystem::is_directory(fsPath(directory), ec)) {
        const std::string trimmed = directory.substr(0, directory.size() - 1);
        const auto slash = trimmed.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : trimmed.substr(0, slash + 1);
        const std::string& parentOnDisk = onDisk(parent);
        const Listing& entries = listing(parentOnDisk);
        const std::string name = trimmed.substr(parent.size());
        if (const std::string* found = match(name, entries.folders, entries.foldersByFoldedName)) {
            resolved = parentOnDisk + *found + "/";
        }
    }
    return directories_.emplace(directory, std::move(resolved)).first->second;
}

const PhotoFinder::Listing& PhotoFinder::listing(const std::string& directory) {
    if (const auto known = listings_.find(directory); known != listings_.end()) {
        return known->second;
    }
    Listing& entries = listings_[directory];
    std::error_code ec;
    const auto fsDir = directory.empty() ? std::filesystem::path(".") : fsPath(directory);
    for (auto it = std::filesystem::directory_iterator(fsDir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = fromFsPath(it->path().filename());
        if (it->is_directory(ec)) {
            remember(std::move(name), entries.folders, entries.foldersByFoldedName);
        } else {
            remember(std::move(name), entries.files, entries.filesByFoldedName);
        }
    }
    return entries;
}

} // namespace kobrenta
