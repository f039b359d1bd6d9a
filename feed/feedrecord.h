#pragma once

// The record of a feed: what the comparison of a send keeps of each of its vehicles (key,
// title, price, photo counts and the digests of feedvehicles.h), written by the feed writer
// beside the feed as it writes it, so that the preview of a send compares two small records
// instead of reading two feeds of hundreds of megabytes. The send history keeps the record of
// each stored send beside its archive.
//
// A record is a small text file (windows-1250, LF):
//
//     kobrenta feed record 1
//     feed <bytes> <inode> <modification time, ns>      the feed it was written with
//     vehicles <count>
//     <key> <title> <price> <photos> <embedded> <photo digest> <rest digest>
//     ...
//     end
//
// one line for each vehicle, its fields between TABs, with a backslash, TAB, CR and LF in texts
// written as "\\", "\t", "\r" and "\n", and digests in 16 hexadecimal digits. A record is only ever
// a shortcut: one that is missing, damaged or of another feed reads as nothing, and the feed itself
// is read instead.

#include "feed/feedvehicles.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kobrenta {

// Which file a feed is, as the file system tells it: a feed written anew, or by anyone else,
// is another.
struct FeedIdentity {
    std::uint64_t bytes = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FeedIdentity&) const = default;
};

struct FeedRecord {
    FeedIdentity feed;
    FeedVehicles vehicles;

    bool operator==(const FeedRecord&) const = default;
};

// The identity of the file `feed`; nothing when it is not there.
std::optional<FeedIdentity> identityOf(const std::filesystem::path& feed);

// Where the record of `feed` lies: beside it, named as it is with the extension ".rec"
// (prg.ddd: prg.rec).
std::filesystem::path recordPathOf(const std::filesystem::path& feed);

std::string recordText(const FeedRecord& record);
// Nothing when `text` is no whole record.
std::optional<FeedRecord> parseRecord(std::string_view text);

// Writes a record through a temporary file and a rename; throws Error as writeFile does.
void writeFeedRecord(const std::filesystem::path& file, const FeedRecord& record);
// The record in `file`; nothing when it is missing, cannot be read or is no whole record.
std::optional<FeedRecord> readFeedRecord(const std::filesystem::path& file) noexcept;
// The record beside `feed` when it was written with the feed as it is now; else nothing.
std::optional<FeedRecord> recordOfFeed(const std::filesystem::path& feed) noexcept;

} // namespace kobrenta
