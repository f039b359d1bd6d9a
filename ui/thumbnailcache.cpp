#include "ui/thumbnailcache.h"

#include "feed/md5.h"
#include "ui/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kobrenta {
namespace {

// The standard's sizes, smallest first: a picture uses the first whose thumbnail fills the
// preview frame, so a portrait photo (192 x 256 in `large`) goes to `x-large`.
struct Flavour {
    const char* folder;
    int side;
};
constexpr std::array<Flavour, 2> kFlavours{{{"large", 256}, {"x-large", 512}}};

const QString kUriKey = QStringLiteral("Thumb::URI");
const QString kMTimeKey = QStringLiteral("Thumb::MTime");
const QString kSizeKey = QStringLiteral("Thumb::Size");

// A thumbnail's size: the picture fitted into side x side, never enlarged.
QSize thumbnailSize(QSize full, int side) {
    if (full.width() <= side && full.height() <= side) {
        return full;
    }
    return full.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// A thumbnail shows the picture in the frame as well as a decode would when it covers the
// frame, or when it is smaller than its flavour's side: then it is the whole picture.
bool serves(QSize thumbnail, int side, QSize frame) {
    return !thumbnail.isEmpty() &&
           ((thumbnail.width() >= frame.width() && thumbnail.height() >= frame.height()) ||
            std::max(thumbnail.width(), thumbnail.height()) < side);
}

// The flavour to write for a picture of `full` size; none for a picture no flavour serves
// (a long panorama), which is then decoded at every opening as it always was.
const Flavour* flavourFor(QSize full, QSize frame) {
    for (const Flavour& flavour : kFlavours) {
        if (serves(thumbnailSize(full, flavour.side), flavour.side, frame)) {
            return &flavour;
        }
    }
    return nullptr;
}

bool isUriSafe(unsigned char c) {
    static constexpr std::string_view kSafe = "-._~!$&'()*+,=:@/";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSafe.find(static_cast<char>(c)) != std::string_view::npos;
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

bool isCurrent(const QImage& thumbnail, const std::string& uri, const FileStamp& stamp) {
    const QString size = thumbnail.text(kSizeKey);
    return thumbnail.text(kUriKey).toStdString() == uri &&
           thumbnail.text(kMTimeKey) == QString::number(stamp.mtime) &&
           (size.isEmpty() || size == QString::number(stamp.size));
}

// The thumbnail at `file` when it serves the frame, names `uri` and matches `stamp`; a null
// image otherwise (none there, too small, another file's, outdated, damaged). The texts are
// taken from the image read: QImageReader::text() cuts keys at their first colon.
QImage currentThumbnail(const std::filesystem::path& file, const std::string& uri,
                        const FileStamp& stamp, const Flavour& flavour, QSize frame) {
    QImageReader reader(pathText(file), "png");
    if (!serves(reader.size(), flavour.side, frame)) {
        return {};
    }
    QImage thumbnail = reader.read();
    return isCurrent(thumbnail, uri, stamp) ? thumbnail : QImage();
}

// The first current thumbnail of the file named `name` in the cache `folder` that serves the
// frame; a null image when there is none.
QImage findThumbnail(const std::filesystem::path& folder, const std::string& name,
                     const std::string& uri, const FileStamp& stamp, QSize frame) {
    for (const Flavour& flavour : kFlavours) {
        QImage cached =
            currentThumbnail(folder / flavour.folder / name, uri, stamp, flavour, frame);
        if (!cached.isNull()) {
            return cached;
        }
    }
    return {};
}

// Creates `folder` and its missing parents with mode 0700, as the standard asks of the cache
// (it holds what the user's pictures show).
bool makePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        return true;
    }
    return errno == ENOENT && folder.has_relative_path() &&
           makePrivateFolder(folder.parent_path()) &&
           (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// Puts `bytes` at `target` through a temporary file beside it (mkstemp: mode 0600) and a
// rename, so another program never reads half a thumbnail. No fsync: a thumbnail lost in a
// crash is simply made again, and six of them would cost more than the decode they save.
bool writePrivately(const std::filesystem::path& target, const QByteArray& bytes) {
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, bytes);
    if (::close(fd) == 0 && written && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

QByteArray pngOf(QImage thumbnail, const std::string& uri, const FileStamp& stamp) {
    thumbnail.setText(kUriKey, QString::fromStdString(uri));
    thumbnail.setText(kMTimeKey, QString::number(stamp.mtime));
    thumbnail.setText(kSizeKey, QString::number(stamp.size));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(thumbnail) ? bytes : QByteArray();
}

// Writes the thumbnail as `name` into `folder`; a failure leaves the cache as it was.
void storeThumbnail(const std::filesystem::path& folder, const std::string& name,
                    const QImage& thumbnail, const std::string& uri, const FileStamp& stamp) {
    const QByteArray png = pngOf(thumbnail.convertToFormat(QImage::Format_RGB32), uri, stamp);
    if (!png.isEmpty() && makePrivateFolder(folder)) {
        writePrivately(folder / name, png);
    }
}

} // namespace

std::optional<FileStamp> regularFileStamp(const std::filesystem::path& file) {
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::int64_t>(info.st_mtime),
                     static_cast<std::int64_t>(info.st_size)};
}

// The path as GIO names a file: absolute, "." and ".." resolved without following links.
std::string thumbnailUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(file, failed);
    const std::filesystem::path normal = (failed ? file : absolute).lexically_normal();
    std::string uri = "file://";
    for (const char byte : normal.native()) {
        const auto c = static_cast<unsigned char>(byte);
        if (isUriSafe(c)) {
            uri += byte;
        } else {
            uri += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return uri;
}

std::filesystem::path ThumbnailCache::userFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && std::filesystem::path(cache).is_absolute()) {
        return std::filesystem::path(cache) / "thumbnails";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return {};
    }
    return std::filesystem::path(home) / ".cache" / "thumbnails";
}

ThumbnailCache::ThumbnailCache(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

QImage ThumbnailCache::picture(const std::filesystem::path& file, const FileStamp& stamp,
                               QSize frame) const {
    if (folder_.empty()) {
        return decodePicture(file, [frame](QSize) { return frame; }).image;
    }
    const std::string uri = thumbnailUri(file);
    const std::string name = md5Hex(uri) + ".png";
    if (QImage cached = findThumbnail(folder_, name, uri, stamp, frame); !cached.isNull()) {
        return cached;
    }
    // The decode covers the thumbnail to be written, which covers the frame.
    Decoded decoded = decodePicture(file, [frame](QSize full) {
        const Flavour* flavour = flavourFor(full, frame);
        return flavour != nullptr ? thumbnailSize(full, flavour->side) : frame;
    });
    if (const Flavour* flavour = flavourFor(decoded.full, frame)) {
        storeThumbnail(folder_ / flavour->folder, name,
                       decoded.image.scaled(thumbnailSize(decoded.full, flavour->side),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                       uri, stamp);
    }
    return decoded.image;
}

} // namespace kobrenta
