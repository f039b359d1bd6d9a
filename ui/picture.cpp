#include "ui/picture.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <QImageReader>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>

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

void readLines(jpeg_decompress_struct& info, QImage& image) {
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
}

// Everything between setjmp and a possible longjmp lives in `info` and `decoded`, which belong
// to the caller: this frame holds nothing with a destructor.
bool decode(std::FILE* file, const CoverFor& cover, jpeg_decompress_struct& info, JpegError& error,
            Decoded& decoded) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    error.manager.output_message = ignoreMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBX;
    // A preview stretched into a small frame: the fast transform and plain upsampling lose
    // nothing visible there.
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    decoded.full = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    chooseScale(info, cover(decoded.full));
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
    if (!decode(stream.get(), cover, info, error, decoded)) {
        throw pictureError(file, error.message);
    }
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
