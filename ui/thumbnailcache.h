#pragma once

// The desktop's shared thumbnail cache, as the freedesktop.org thumbnail standard lays it out:
// `<cache>/thumbnails/large/<MD5 of the file's URI>.png`, 256 pixels on the longer side
// (`x-large`, 512 pixels, for pictures whose 256-pixel thumbnail would not fill the frame),
// a PNG that names its file and the file's modification time in text chunks. File managers
// read and fill the same cache, so a photo the dealer has browsed opens at once even the
// first time. A thumbnail whose file has changed since is ignored and made again.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kobrenta {

// What shows that a thumbnail still belongs to its file: the file's modification time (whole
// seconds, as the standard stores it) and its size.
struct FileStamp {
    std::int64_t mtime = 0;
    std::int64_t size = 0;
};

// The stamp of a regular file; nothing when the file is missing or is no regular file.
std::optional<FileStamp> regularFileStamp(const std::filesystem::path& file);

// The URI that names `file` in the cache: "file://" and the absolute path with every byte
// outside the standard's safe set percent-encoded, as GLib's g_filename_to_uri writes it
// (QUrl leaves "[", "]" and ";" as they are, which would give another name).
std::string thumbnailUri(const std::filesystem::path& file);

class ThumbnailCache {
public:
    // The user's cache folder: $XDG_CACHE_HOME/thumbnails, ~/.cache/thumbnails when that is
    // unset or not absolute; empty (no cache) without a home folder.
    static std::filesystem::path userFolder();

    explicit ThumbnailCache(std::filesystem::path folder = userFolder());

    // The picture of `file` (with the stamp just read from it) to be stretched into `frame`:
    // its thumbnail when one is current and fills the frame as well as a decode would,
    // otherwise the picture decoded by decodePicture, its thumbnail then written for next
    // time. A thumbnail that cannot be written is left out silently. Throws as decodePicture
    // does. Safe to call from several threads at once.
    QImage picture(const std::filesystem::path& file, const FileStamp& stamp, QSize frame) const;

private:
    std::filesystem::path folder_;
};

} // namespace kobrenta
