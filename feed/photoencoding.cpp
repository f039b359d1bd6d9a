#include "feed/photoencoding.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "feed/base64.h"
#include "feed/outputfile.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kobrenta {
namespace {

constexpr std::string_view kEol = "\r\n";
// The working file's layout counts in blocks of 48 lines; pictures are read in whole
// multiples of them, so a block read always ends a line.
constexpr std::size_t kLayoutBlock = 48 * kBase64LineBytes;
constexpr std::size_t kReadBlock = 24 * kLayoutBlock;
// The Base64 lines of one block read, with their line ends.
constexpr std::size_t kEncodedBlock = kReadBlock / kBase64LineBytes * (kBase64LineChars + 2);
static_assert(kEncodedBlock < OutputFile::kBufferBytes);

// A picture file read block by block (other programs may read it meanwhile).
class PictureFile {
public:
    explicit PictureFile(const std::filesystem::path& path)
        : path_(path)
        , fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) {
            fail("Nelze otevřít soubor ");
        }
    }
    ~PictureFile() { ::close(fd_); }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Fills `block` as far as the file goes and returns how much; short only at the end.
    std::size_t read(std::string& block) {
        std::size_t filled = 0;
        while (filled < block.size()) {
            const ssize_t count = ::read(fd_, block.data() + filled, block.size() - filled);
            if (count == 0) {
                break;
            }
            if (count < 0 && errno != EINTR) {
                fail("Nelze číst soubor ");
            }
            filled += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        return filled;
    }

private:
    [[noreturn]] void fail(const char* utf8What) const {
        throw systemError(cp1250::fromUtf8(utf8What) + shownPath(path_), errno);
    }

    std::filesystem::path path_;
    int fd_;
};

// The start of every JPEG file: the start-of-image marker and the next marker's first byte.
constexpr std::string_view kJpegStart = "\xff\xd8\xff";

bool holdsJpegStart(int fd) {
    char start[kJpegStart.size()];
    return ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
           std::string_view(start, sizeof start) == kJpegStart;
}

} // namespace

bool isEmbeddablePhoto(const std::filesystem::path& picture) {
    // O_NONBLOCK: a FIFO in the photo's place must not hold the feed up; fstat refuses it.
    const int fd = ::open(picture.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool fits = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                      info.st_size <= kLargestEmbeddedPhoto && holdsJpegStart(fd);
    ::close(fd);
    return fits;
}

PhotoEncoder::PhotoEncoder()
    : block_(kReadBlock, '\0') {}

void PhotoEncoder::encode(const std::filesystem::path& picture, OutputFile& feed,
                          const std::function<void(std::string_view lines)>& written) {
    PictureFile source(picture);
    for (std::size_t count = source.read(block_); count > 0; count = source.read(block_)) {
        const std::string_view bytes = std::string_view(block_).substr(0, count);
        written(
            feed.append(kEncodedBlock, [&](std::string& out) { appendBase64Lines(bytes, out); }));
    }
}

void PhotoEncoder::writeWorkingFile(const std::filesystem::path& picture,
                                    const std::filesystem::path& workingFile) {
    PictureFile source(picture);
    OutputFile copy(workingFile, OutputFile::Mode::Overwrite);
    // The working file gets each line end only once another line follows it.
    std::size_t total = 0;
    for (std::size_t count = source.read(block_); count > 0; count = source.read(block_)) {
        encoded_.clear();
        appendBase64Lines(std::string_view(block_).substr(0, count), encoded_);
        copy.write(total > 0 ? kEol : std::string_view());
        copy.write(std::string_view(encoded_).substr(0, encoded_.size() - kEol.size()));
        total += count;
    }
    copy.write(total > 0 && total % kLayoutBlock == 0 ? kEol : std::string_view());
    copy.commit();
}

} // namespace kobrenta
