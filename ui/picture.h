#pragma once

// Pictures of the photo dialog. A JPEG is decoded by libjpeg-turbo straight to the smallest
// of its scaled sizes (1/8 to 8/8) that still covers the size asked for, so a photo of many
// megapixels costs a fraction of a full decode, and turned upright by its EXIF orientation as
// every viewer shows it; any other picture is read by Qt by its file extension. The caller
// stretches the result to its frame.

#include <QImage>
#include <QSize>
#include <filesystem>
#include <functional>

namespace kobrenta {

// The size a decode must cover, chosen once the picture's full size is known.
using CoverFor = std::function<QSize(QSize full)>;

// A decoded picture with the full size of the picture in its file, both upright.
struct Decoded {
    QImage image;
    QSize full;
};

// Decodes `file` as loadPicture does, covering what `cover` asks for the picture's full size.
Decoded decodePicture(const std::filesystem::path& file, const CoverFor& cover);

// Throws Error naming the file when it cannot be read as a picture (an extension without a
// picture format, damaged data).
QImage loadPicture(const std::filesystem::path& file, QSize cover);

// The same for a JPEG, whatever the extension.
QImage loadJpeg(const std::filesystem::path& file, QSize cover);

} // namespace kobrenta
