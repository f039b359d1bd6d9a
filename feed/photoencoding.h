#pragma once

// The Base64 text of an embedded photo, streamed from the picture file to the feed, or to the
// working file Obr.b64, in blocks, so that no photo is ever held whole in memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kobrenta {

class OutputFile;

// The largest picture the feed carries embedded: more is no photo of a vehicle but a mistake,
// and it would make the feed too large for the ad server.
inline constexpr std::int64_t kLargestEmbeddedPhoto = std::int64_t{20} * 1024 * 1024;

// Whether `picture` can be embedded: a regular file that opens for reading, holds 1 to
// kLargestEmbeddedPhoto bytes and begins as a JPEG does (the ad server takes JPEG alone).
bool isEmbeddablePhoto(const std::filesystem::path& picture);

class PhotoEncoder {
public:
    PhotoEncoder();

    // Writes the Base64 lines of `picture` to `feed`, each followed by CR LF, made in place in
    // the feed's buffer, and hands each block of lines to `written` as it goes out. Throws
    // Error when the picture cannot be read.
    void encode(const std::filesystem::path& picture, OutputFile& feed,
                const std::function<void(std::string_view lines)>& written);

    // Writes the Base64 lines of `picture` to `workingFile` as the encoder's working file has
    // always held them: no line end after the last line, unless the picture's length is a
    // whole multiple of 2736 bytes (48 lines). Throws Error when the picture cannot be read or
    // the working file written.
    void writeWorkingFile(const std::filesystem::path& picture,
                          const std::filesystem::path& workingFile);

private:
    std::string block_;
    std::string encoded_;
};

} // namespace kobrenta
