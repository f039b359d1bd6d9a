#pragma once

// The Base64 text of an embedded photo, streamed from the picture file to the feed and to the
// working file Obr.b64 in blocks, so that no photo is ever held whole in memory.

#include <filesystem>
#include <string>

namespace kobrenta {

class OutputFile;

class PhotoEncoder {
public:
    PhotoEncoder();

    // Writes the Base64 lines of `picture` to `feed`, each followed by CR LF, and the same
    // lines to `workingFile` as the encoder's working file has always held them: no line end
    // after the last line, unless the picture's length is a whole multiple of 2736 bytes
    // (48 lines). Throws Error when the picture cannot be read or the working file written.
    void encode(const std::filesystem::path& picture, OutputFile& feed,
                const std::filesystem::path& workingFile);

private:
    std::string block_;
    std::string encoded_;
};

} // namespace kobrenta
