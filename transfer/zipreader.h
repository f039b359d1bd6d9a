#pragma once

// Reads one entry of a zip archive in blocks, never whole: an archived feed with embedded
// photos may be hundreds of megabytes.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// Hands the uncompressed bytes of the archive's entry `name` to `sink`, block by block; the
// sink returns false to stop early. Throws Error naming the archive when it cannot be opened,
// holds no such entry or is damaged.
void readZipEntry(const std::filesystem::path& archive, const std::string& name,
                  const std::function<bool(std::string_view block)>& sink);

// The names of the archive's entries, in their order. Throws as above.
std::vector<std::string> zipEntryNames(const std::filesystem::path& archive);

} // namespace kobrenta
