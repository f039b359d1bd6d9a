#include "ui/picture.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <QImageReader>
#include <QTransform>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

extern "C" {
#include <jpeglib.h>
}

namespace kobrenta {
namespace {

// libjpeg's error manager; error_exit must not return, so it jumps back to the decode.
struct JpegError {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Keeps libjpeg quiet about recoverable damage: the picture shows what could be decoded.
void ignoreMessage(j_common_ptr) {}

// The smallest scale n/8 at which the picture still covers `cover` (full size otherwise).
void chooseScale(jpeg_decompress_struct& info, QSize cover) {
    info.scale_denom = 8;
    for (unsigned num = 1; num <= 8; ++num) {
        info.scale_num = num;
        jpeg_calc_output_dimensions(&info);
        if (static_cast<int>(info.output_width) >= cover.width() &&
            static_cast<int>(info.output_height) >= cover.height()) {
            return;
        }
    }
}

// The orientation entry of the first image directory of a TIFF structure, EXIF's layout.
int tiffOrientation(std::string_view tiff) {
    if (tiff.size() < 8 || !(tiff.starts_with("II") || tiff.starts_with("MM"))) {
        return 1;
    }
    const bool littleEndian = tiff[0] == 'I';
    const auto number = [&](std::size_t at, std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::size_t next = littleEndian ? at + bytes - 1 - i : at + i;
            value = value << 8 | static_cast<unsigned char>(tiff[next]);
        }
        return value;
    };
    const std::size_t directory = number(4, 4);
    if (directory + 2 > tiff.size()) {
        return 1;
    }
    const std::size_t entries = number(directory, 2);
    for (std::size_t i = 0; i < entries && directory + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (number(entry, 2) == 0x0112) {
            const std::uint32_t orientation = number(entry + 8, 2);
            return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
        }
    }
    return 1;
}

// The EXIF orientation of the picture, 1 to 8; 1 (shown as stored) without one.
int exifOrientation(const jpeg_decompress_struct& info) {
    static constexpr std::string_view kExif("Exif\0\0", 6);
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
         marker = marker->next) {
        const std::string_view data(reinterpret_cast<const char*>(marker->data),
                                    marker->data_length);
        if (marker->marker == JPEG_APP0 + 1 && data.starts_with(kExif)) {
            return tiffOrientation(data.substr(kExif.size()));
        }
    }
    return 1;
}

// Orientations 5 to 8 turn the picture a quarter: its width is shown as height.
bool turnsSideways(int orientation) {
    return orientation >= 5;
}

// The picture as it is meant to be seen, as viewers, browsers and the desktop's thumbnails
// show it; the photos come from cameras held upright as often as not.
QImage upright(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// The decode's settings once the header is read: RGBX, at the smallest scale that covers
// what `cover` asks for the picture as it is shown. Returns the EXIF orientation.
int setUp(jpeg_decompress_struct& info, const CoverFor& cover, QSize& full) {
    info.out_color_space = JCS_EXT_RGBX;
    // A preview stretched into a small frame: the fast transform and plain upsampling lose
    // nothing visible there.
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    const int orientation = exifOrientation(info);
    const QSize stored(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    full = turnsSideways(orientation) ? stored.transposed() : stored;
    const QSize wanted = cover(full);
    chooseScale(info, turnsSideways(orientation) ? wanted.transposed() : wanted);
    return orientation;
}

void readLines(jpeg_decompress_struct& info, QImage& image) {
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
}

// Everything between setjmp and a possible longjmp lives in `info` and `decoded`, which belong
// to the caller: this frame holds nothing with a destructor. The image comes as stored;
// `orientation` says how to turn it.
bool decode(std::FILE* file, const CoverFor& cover, jpeg_decompress_struct& info, JpegError& error,
            Decoded& decoded, int& orientation) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    error.manager.output_message = ignoreMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    orientation = setUp(info, cover, decoded.full);
    jpeg_start_decompress(&info);
    decoded.image = QImage(static_cast<int>(info.output_width),
                           static_cast<int>(info.output_height), QImage::Format_RGBX8888);
    readLines(info, decoded.image);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Error pictureError(const std::filesystem::path& file, const std::string& reason) {
    return Error(cp1250::fromUtf8("Obrázek ") + shownPath(file) +
                 cp1250::fromUtf8(" nelze načíst: ") + reason);
}

bool isJpegName(const std::filesystem::path& file) {
    const QString suffix = QString::fromStdString(file.extension().string()).toLower();
    return suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg") ||
           suffix == QLatin1String(".jpe");
}

CoverFor fixedCover(QSize cover) {
    return [cover](QSize) { return cover; };
}

Decoded decodeJpeg(const std::filesystem::path& file, const CoverFor& cover) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                                 &std::fclose);
    if (!stream) {
        throw systemError(cp1250::fromUtf8("Nelze otevřít soubor ") + shownPath(file), errno);
    }
    jpeg_decompress_struct info{};
    JpegError error;
    Decoded decoded;
    int orientation = 1;
    if (!decode(stream.get(), cover, info, error, decoded, orientation)) {
        throw pictureError(file, error.message);
    }
    decoded.image = upright(decoded.image, orientation);
    return decoded;
}

// Any picture but a JPEG, read whole by Qt by its file extension.
QImage readByExtension(const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.string());
    const QByteArray format = QString::fromStdString(file.extension().string()).mid(1).toLatin1();
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format.toLower())) {
        throw pictureError(file, cp1250::fromUtf8("neznámý formát obrázku."));
    }
    QImageReader reader(name, format.toLower());
    QImage image = reader.read();
    if (image.isNull()) {
        throw pictureError(file, cp1250::fromUtf8(reader.errorString().toStdString()));
    }
    return image;
}

} // namespace

Decoded decodePicture(const std::filesystem::path& file, const CoverFor& cover) {
    if (isJpegName(file)) {
        return decodeJpeg(file, cover);
    }
    QImage image = readByExtension(file);
    const QSize full = image.size();
    return {std::move(image), full};
}

QImage loadJpeg(const std::filesystem::path& file, QSize cover) {
    return decodeJpeg(file, fixedCover(cover)).image;
}

QImage loadPicture(const std::filesystem::path& file, QSize cover) {
    return decodePicture(file, fixedCover(cover)).image;
}

} // namespace kobrenta
