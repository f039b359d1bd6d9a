/*
 * Makes JPEG photo files for stock vehicles: each picture is a shaded background from colourOf
 * with the order number and photo index drawn in white block digits. A Picture holds RGB bytes;
 * paintBackground and then paintLabel draw into it, and compress hands its rows to libjpeg, with
 * libjpeg errors brought back through setjmp/longjmp and rethrown as std::runtime_error.
 * writePhotos walks a vehicle's photo list, turns each windows-1250 line into a path below the
 * data directory and writes the main picture plus one picture per variant suffix, creating
 * directories as needed.
 */
#include "tools/stockgen/photos.h"

#include "base/cp1250.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

namespace kobrenta::stockgen {
namespace {

namespace fs = std::filesystem;

constexpr int kQuality = 85;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Rows of a 5 x 7 glyph, the leftmost pixel in the highest of five bits.
struct Glyph {
    char character;
    std::uint8_t rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

// A character without a glyph gives nullptr, and paintLabel leaves a blank cell for it.
const Glyph* glyphOf(char c) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == c)
            return &glyph;
    return nullptr;
}

// An RGB picture in memory, rows top to bottom.
struct Picture {
    int width;
    int height;
    std::vector<unsigned char> pixels;

    // The size is computed in std::size_t, so large pictures do not overflow int before
    // allocation.
    Picture(int w, int h)
        : width(w)
        , height(h)
        , pixels(std::size_t(w) * std::size_t(h) * 3) {}

    // Fills the rectangle, clipped to the picture (a long label may not fit).
    void fill(int x, int y, int w, int h, Rgb colour) {
        for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, width); ++column)
                set(column, row, colour);
    }
    // No bounds check: callers pass coordinates inside the picture, which fill guarantees by
    // clipping.
    void set(int x, int y, Rgb colour) {
        unsigned char* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        p[0] = colour.red;
        p[1] = colour.green;
        p[2] = colour.blue;
    }
};

// The background, darkening towards the bottom like a studio backdrop.
void paintBackground(Picture& picture, Rgb colour) {
    for (int y = 0; y < picture.height; ++y) {
        // Goes from 100 percent on the top row towards 65: on a 480-row picture the last row gets
        // 100 - 35 * 479 / 480 = 66, so a channel of 200 becomes 132.
        const int shade = 100 - 35 * y / picture.height; // percent
        const auto scale = [shade](std::uint8_t c) { return std::uint8_t(c * shade / 100); };
        picture.fill(0, y, picture.width, 1,
                     {scale(colour.red), scale(colour.green), scale(colour.blue)});
    }
}

void paintLabel(Picture& picture, std::string_view label) {
    if (label.empty())
        return;
    // Each character takes five columns plus one gap, with no gap after the last: "123-1" gives 5
    // * 6 - 1 = 29 columns.
    const int cells = int(label.size()) * (kGlyphWidth + 1) - 1;
    // The label fills at most four fifths of the width and half of the height. For "123-1" at 640
    // x 480: min(512 / 29, 240 / 7) = min(17, 34) = 17, so left is (640 - 493) / 2 = 73 and top
    // (480 - 119) / 2 = 180. At 160 x 120 the scale is 4. The scale never drops below 1, so a
    // label wider than the picture is clipped by fill.
    const int scale =
        std::max(1, std::min(picture.width * 4 / 5 / cells, picture.height / 2 / kGlyphHeight));
    const int left = (picture.width - cells * scale) / 2;
    const int top = (picture.height - kGlyphHeight * scale) / 2;
    const Rgb white{255, 255, 255};
    for (std::size_t i = 0; i < label.size(); ++i) {
        const Glyph* glyph = glyphOf(label[i]);
        const int x0 = left + int(i) * (kGlyphWidth + 1) * scale;
        for (int row = 0; glyph != nullptr && row < kGlyphHeight; ++row)
            for (int column = 0; column < kGlyphWidth; ++column)
                if (glyph->rows[row] & (0x10 >> column))
                    picture.fill(x0 + column * scale, top + row * scale, scale, scale, white);
    }
}

// base must stay the first member: onJpegError casts libjpeg's jpeg_error_mgr pointer back to the
// whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit: the message is saved before jumping back into compress,
// which throws it.
[[noreturn]] void onJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Compresses `picture`; libjpeg's errors come back through longjmp, so nothing in this
// function may need a destructor between setjmp and the end of compression.
std::string compress(const Picture& picture) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Both the first call and the return from longjmp land here; the error branch frees whatever
    // jpeg_mem_dest had allocated so far.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error(std::string("libjpeg: ") + errors.message);
    }
    jpeg_create_compress(&info);
    // libjpeg allocates buffer and sets size as it writes; the caller frees it with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 85 with baseline JPEG forced by TRUE.
    jpeg_set_quality(&info, kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(picture.width) * 3;
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the const_cast; one row is written per
        // call.
        auto* row = const_cast<unsigned char*>(&picture.pixels[info.next_scanline * stride]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied into a std::string only after the last libjpeg call that can jump.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the check makes a failed flush show up as an error too.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// A colour of its own for every photo: the hue walks with the order number and the photo.
Rgb colourOf(const std::string& orderNumber, std::size_t photo) {
    // A byte-wise hash of the order number, then the photo index mixed in, so photos of one
    // vehicle differ in colour. Each channel is 40 plus a value below 160, so 40 to 199.
    std::uint32_t hash = 2166136261u;
    for (const char c : orderNumber)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    hash += std::uint32_t(photo) * 0x9E3779B9u;
    return {std::uint8_t(40 + hash % 160), std::uint8_t(40 + (hash >> 8) % 160),
            std::uint8_t(40 + (hash >> 16) % 160)};
}

// A photo list line is windows-1250 and uses the host's backslashes.
fs::path relativePhotoPath(const std::string& line) {
    // The conversion happens first; no byte of a multi-byte UTF-8 sequence equals a backslash, so
    // only real separators become slashes.
    std::string name = cp1250::toUtf8(line);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return fs::path(name);
}

void writePicture(const fs::path& path, int width, int height, Rgb colour,
                  const std::string& label) {
    writeFile(path, jpegPicture(width, height, colour, label));
}

} // namespace

std::string jpegPicture(int width, int height, Rgb background, std::string_view label) {
    if (width < 1 || height < 1)
        throw std::runtime_error("a picture needs at least one pixel");
    // The background is painted before the label so the white glyphs stay on top.
    Picture picture(width, height);
    paintBackground(picture, background);
    paintLabel(picture, label);
    return compress(picture);
}

fs::path variantOf(const fs::path& photo, std::string_view suffix) {
    const std::string path = photo.string();
    const std::string name = photo.filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // The last four characters are dropped whatever the extension's length: "Foto/abcdefg" has no
    // dot, so "_WEB" gives "Foto/abc_WEB". A path shorter than four characters leaves an empty
    // stem.
    const std::string stem = path.substr(0, path.size() < 4 ? 0 : path.size() - 4);
    return fs::path(stem + std::string(suffix) + extension);
}

void writePhotos(const fs::path& stockDataDir, const StockVehicle& vehicle,
                 const std::vector<std::string>& variants) {
    for (std::size_t i = 0; i < vehicle.fotky.size(); ++i) {
        const fs::path photo = stockDataDir / relativePhotoPath(vehicle.fotky[i]);
        const Rgb colour = colourOf(vehicle.cisZak, i);
        // Photos are numbered from 1 in the label, while colourOf gets the index from 0; variants
        // share the main picture's colour and label.
        const std::string label = vehicle.cisZak + "-" + std::to_string(i + 1);
        writePicture(photo, 640, 480, colour, label);
        for (const std::string& suffix : variants) {
            const bool web = suffix == "_WEB";
            writePicture(variantOf(photo, suffix), web ? 160 : 1024, web ? 120 : 768, colour,
                         label);
        }
    }
}

} // namespace kobrenta::stockgen
