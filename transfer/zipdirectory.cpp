#include "transfer/zipdirectory.h"

#include "base/bytes.h"
#include "base/englishtexts.h"
#include "base/error.h"
#include "transfer/localfile.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kobrenta {

namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kMaxCommentSize = 65535;
constexpr std::uint16_t kMaxDiskNumber = 1000;

// The bytes of `file` from `offset` to its end, as far as they can be read.
std::string readFrom(const LocalFile& file, std::uint64_t offset) {
    std::string bytes(file.size() - offset, '\0');
    bytes.resize(file.readAt(offset, bytes.data(), bytes.size()));
    return bytes;
}

[[noreturn]] void refuseAsNoZip(const std::filesystem::path& archive) {
    throw Error(english::notAValidZipFile(quotedPath(archive)));
}

[[noreturn]] void refuseCentralHeader() {
    throw Error(std::string(english::kErrorReadingCentralFileHeader));
}

// Where the end record starts in `tail`: the last signature that leaves room for a record.
std::optional<std::size_t> findEndRecord(std::string_view tail) {
    if (tail.size() < kEndRecordSize) {
        return std::nullopt;
    }
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (le32(tail, at) == kEndRecordSignature) {
            return at;
        }
    }
    return std::nullopt;
}

// Reads `count` central directory headers from the start of `bytes`, keeping their names.
std::vector<std::string> readEntryNames(std::string_view bytes, std::size_t count) {
    std::vector<std::string> names;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes.size() - at < kCentralHeaderSize || le32(bytes, at) != kCentralHeaderSignature) {
            refuseCentralHeader();
        }
        const std::size_t nameSize = le16(bytes, at + 28);
        const std::size_t rest = nameSize + le16(bytes, at + 30) + le16(bytes, at + 32);
        if (bytes.size() - at - kCentralHeaderSize < rest) {
            refuseCentralHeader();
        }
        names.emplace_back(bytes.substr(at + kCentralHeaderSize, nameSize));
        at += kCentralHeaderSize + rest;
    }
    return names;
}

} // namespace

std::string emptyZipArchive() {
    std::string record(kEndRecordSize, '\0');
    record[0] = 'P';
    record[1] = 'K';
    record[2] = 5;
    record[3] = 6;
    return record;
}

ZipDirectory readZipDirectory(const std::filesystem::path& archive) {
    const LocalFile file(archive);
    // The end record closes the file, followed only by the comment it announces.
    const std::uint64_t tailStart =
        file.size() - std::min<std::uint64_t>(file.size(), kEndRecordSize + kMaxCommentSize);
    const std::string tail = readFrom(file, tailStart);
    const std::optional<std::size_t> endAt = findEndRecord(tail);
    if (!endAt) {
        refuseAsNoZip(archive);
    }
    const std::string_view end = std::string_view(tail).substr(*endAt);
    ZipDirectory directory;
    directory.diskNumber = le16(end, 4);
    directory.startDiskNumber = le16(end, 6);
    if (directory.diskNumber > kMaxDiskNumber || directory.startDiskNumber > kMaxDiskNumber) {
        refuseAsNoZip(archive);
    }
    directory.comment = end.substr(kEndRecordSize, le16(end, 20));

    const std::size_t entryCount = le16(end, 10);
    if (entryCount > 0) {
        // The directory ends where the end record begins, whatever its offset field says.
        const std::uint64_t endPosition = tailStart + *endAt;
        const std::uint32_t directorySize = le32(end, 12);
        if (directorySize > endPosition) {
            refuseCentralHeader();
        }
        directory.entryNames =
            readEntryNames(readFrom(file, endPosition - directorySize), entryCount);
    }
    return directory;
}

std::string quotedPath(const std::filesystem::path& path) {
    return "\"" + shownPath(path) + "\"";
}

} // namespace kobrenta
