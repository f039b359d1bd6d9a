/*
 * Opens the archive read-only through libzip on each call, so the two functions share no state.
 * Each handle's deleter frees it when the function leaves, also when an error is thrown.
 * readZipEntry streams the named entry through one fixed buffer into the sink until the entry ends
 * or the sink declines more. zipEntryNames collects names by index. Every failure becomes an Error
 * whose text names the archive.
 */
#include "transfer/zipreader.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <array>
#include <memory>
#include <zip.h>

namespace kobrenta {
namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;

[[noreturn]] void zipError(const std::filesystem::path& archive, const std::string& problem) {
    throw Error(cp1250::fromUtf8("Archiv ") + shownPath(archive) + ": " + problem);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

ArchiveHandle openArchive(const std::filesystem::path& archive) {
    int code = 0;
    ArchiveHandle handle(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!handle) {
        // A failed zip_open leaves no archive to ask for a message, only the code, so the code is
        // turned into libzip's text and released before zipError throws.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zipError(archive, text);
    }
    return handle;
}

} // namespace

void readZipEntry(const std::filesystem::path& archive, const std::string& name,
                  const std::function<bool(std::string_view block)>& sink) {
    const ArchiveHandle handle = openArchive(archive);
    const EntryHandle entry(zip_fopen(handle.get(), name.c_str(), 0));
    if (!entry) {
        zipError(archive, zip_strerror(handle.get()));
    }
    // One 64 KiB buffer is reused for every read, so memory stays flat whatever the entry's size.
    std::array<char, kBlock> buffer{};
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            zipError(archive, zip_file_strerror(entry.get()));
        }
        // A read of zero bytes is the end of the entry; a false from the sink ends the read at
        // once.
        if (got == 0 || !sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            return;
        }
    }
}

std::vector<std::string> zipEntryNames(const std::filesystem::path& archive) {
    const ArchiveHandle handle = openArchive(archive);
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(handle.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(handle.get(), static_cast<zip_uint64_t>(index), 0);
        // A name libzip cannot give becomes an empty string, so each position still matches the
        // entry's index.
        names.emplace_back(name ? name : "");
    }
    return names;
}

} // namespace kobrenta
