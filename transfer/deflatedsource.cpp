/*
 * Serves a regular file to libzip as an already deflated source, with the compression done by
 * ParallelDeflate. libzip drives the object through one callback. OPEN builds the deflater over
 * the descriptor, and READ pulls compressed bytes while the watch decides whether to keep waiting
 * and hears the packed share. CLOSE drops the deflater, and STAT adds the CRC and compressed size
 * once the stream has ended. FREE deletes the object, which closes the descriptor. Every failing
 * step leaves its error in the one zip_error_t, which libzip fetches with ZIP_SOURCE_ERROR.
 */
#include "transfer/deflatedsource.h"

#include "transfer/paralleldeflate.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kobrenta {

namespace {

// The general purpose bits 1 and 2 of a deflated entry, and their value for level 9:
// "maximum compression", as libzip marks what it deflates at that level.
constexpr zip_uint16_t kDeflateLevelBits = 0x0006;
constexpr zip_uint16_t kMaximumCompression = 0x0002;
// Version 2.0 in the ZIP format's encoding, the version it requires for deflate.
constexpr zip_uint8_t kDeflateVersionNeeded = 20;

class DeflatedSource {
public:
    // When fstat fails, info_ stays zeroed: share() then reports 0 until the end, and STAT reports
    // size and mtime 0 until the end.
    DeflatedSource(int fd, DeflateWatch& watch)
        : fd_(fd)
        , watch_(watch) {
        zip_error_init(&error_);
        if (::fstat(fd_, &info_) != 0) {
            info_ = {};
        }
    }
    ~DeflatedSource() {
        deflate_.reset(); // its threads stop before the file closes
        ::close(fd_);
        zip_error_fini(&error_);
    }
    DeflatedSource(const DeflatedSource&) = delete;
    DeflatedSource& operator=(const DeflatedSource&) = delete;

    // The trampoline libzip calls; `self` is the pointer handed to zip_source_function.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<DeflatedSource*>(self)->run(data, length, command);
    }

private:
    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        // Only these commands are announced; any other reaches the default branch and fails with
        // ZIP_ER_OPNOTSUPP.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        case ZIP_SOURCE_OPEN:
            return open();
        case ZIP_SOURCE_READ:
            return read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            // Only the deflater goes; ended_, the sizes and the CRC stay for the STAT that follows
            // the close.
            deflate_.reset();
            return 0;
        case ZIP_SOURCE_STAT:
            return stat(data, length);
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
            return attributes(data, length);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error_, data, length);
        // libzip's last call; the destructor closes the descriptor, so no member may be touched
        // after this.
        case ZIP_SOURCE_FREE:
            delete this;
            return 0;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    zip_int64_t open() {
        // Reset so that a reopened source counts from zero.
        ended_ = false;
        compressedSize_ = 0;
        try {
            deflate_ = std::make_unique<ParallelDeflate>(fd_);
            return 0;
        } catch (...) {
            return failWith(ZIP_ER_OPEN);
        }
    }

    zip_int64_t read(char* data, zip_uint64_t length) {
        try {
            const std::optional<std::size_t> count =
                deflate_->read(data, length, [this] { return watch_.keepWaiting(); });
            // Nothing means the watch's keepWaiting() returned false, so the read ends as
            // cancelled.
            if (!count) {
                return fail(ZIP_ER_CANCELLED, 0);
            }
            // The total handed to libzip, which becomes the entry's comp_size.
            compressedSize_ += *count;
            ended_ = deflate_->ended();
            if (ended_) {
                // The file's bytes actually packed replace the fstat size as the entry's size.
                size_ = deflate_->bytesPacked();
                crc_ = deflate_->crc();
            }
            watch_.packed(share());
            return static_cast<zip_int64_t>(*count);
        } catch (...) {
            return failWith(ZIP_ER_READ);
        }
    }

    // For example, st_size 1000 with 250 bytes packed gives 0.25; a file grown since fstat stays
    // capped at 1, and an empty one reports 0 until the stream has ended.
    double share() const {
        if (ended_) {
            return 1.0;
        }
        const auto size = static_cast<double>(info_.st_size);
        return size > 0 ? std::min(1.0, static_cast<double>(deflate_->bytesPacked()) / size) : 0.0;
    }

    // The CRC and the sizes are known once the stream has ended; libzip asks again then,
    // after it has closed the source.
    zip_int64_t stat(void* data, zip_uint64_t length) {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (stat == nullptr) {
            return -1;
        }
        zip_stat_init(stat);
        stat->valid =
            ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        // Before the end this is only the size fstat saw.
        stat->size = static_cast<zip_uint64_t>(info_.st_size);
        stat->mtime = info_.st_mtime;
        if (ended_) {
            stat->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
            stat->size = size_;
            stat->crc = crc_;
            stat->comp_size = compressedSize_;
        }
        return sizeof(*stat);
    }

    // What libzip's own file source and deflate would have said of the entry.
    zip_int64_t attributes(void* data, zip_uint64_t length) {
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
        if (attributes == nullptr) {
            return -1;
        }
        zip_file_attributes_init(attributes);
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES |
            ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS | ZIP_FILE_ATTRIBUTES_VERSION_NEEDED;
        attributes->host_system = ZIP_OPSYS_UNIX;
        // Unix mode bits go in the upper 16 bits of the external attributes, matching host_system
        // UNIX.
        attributes->external_file_attributes = static_cast<zip_uint32_t>(info_.st_mode) << 16;
        attributes->general_purpose_bit_mask = kDeflateLevelBits;
        attributes->general_purpose_bit_flags = kMaximumCompression;
        attributes->version_needed = kDeflateVersionNeeded;
        return sizeof(*attributes);
    }

    zip_int64_t fail(int zipError, int systemError) {
        zip_error_set(&error_, zipError, systemError);
        return -1;
    }
    // The exception being handled, as libzip's error; a system error as `systemKind`.
    zip_int64_t failWith(int systemKind) {
        try {
            throw;
        } catch (const std::system_error& e) {
            return fail(systemKind, e.code().value());
        } catch (const std::bad_alloc&) {
            return fail(ZIP_ER_MEMORY, 0);
        } catch (...) {
            return fail(ZIP_ER_INTERNAL, 0);
        }
    }

    int fd_;
    DeflateWatch& watch_;
    struct stat info_ {};
    zip_error_t error_;
    std::unique_ptr<ParallelDeflate> deflate_;
    bool ended_ = false;
    // Counted across reads and valid only once ended_ is true, as are size_ and crc_.
    std::uint64_t compressedSize_ = 0;
    std::uint64_t size_ = 0;
    std::uint32_t crc_ = 0;
};

} // namespace

// Ownership: if libzip refuses the source, deleting it here closes `fd`; otherwise libzip frees it
// with ZIP_SOURCE_FREE.
zip_source_t* deflatedSource(zip_t* zip, int fd, DeflateWatch& watch) {
    auto* source = new DeflatedSource(fd, watch);
    zip_source_t* made = zip_source_function(zip, &DeflatedSource::callback, source);
    if (made == nullptr) {
        delete source;
    }
    return made;
}

} // namespace kobrenta
