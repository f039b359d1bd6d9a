#pragma once

// Photo files of a stock: small JPEG pictures, each a coloured background with a label in
// large digits, so that every photo of a demo or test installation is a real, distinct
// picture. Written with libjpeg; tools only.

#include "tools/stockgen/stocktables.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta::stockgen {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A JPEG picture of `width` x `height` pixels: `background` with `label` drawn in white,
// centred and as large as fits. The label may hold digits and "-", "/", "."; any other
// character is left as a gap. Throws std::runtime_error when libjpeg fails.
std::string jpegPicture(int width, int height, Rgb background, std::string_view label);

// The file of a variant of a photo, by the host's rule: the path without its last four
// characters, then `suffix`, then the extension from the last "." of the file name
// ("Foto/123_1.jpg" and "_WEB" give "Foto/123_1_WEB.jpg").
std::filesystem::path variantOf(const std::filesystem::path& photo, std::string_view suffix);

// Writes the photos of `vehicle` below `stockDataDir`: for each line of its photo list
// (backslashes taken as separators) the named picture at 640 x 480 and, beside it, a picture
// for each suffix of `variants`: "_WEB" at 160 x 120, any other (such as "_MAX") at
// 1024 x 768. Creates the directories; replaces existing files.
void writePhotos(const std::filesystem::path& stockDataDir, const StockVehicle& vehicle,
                 const std::vector<std::string>& variants = {"_WEB"});

} // namespace kobrenta::stockgen
