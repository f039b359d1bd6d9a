#pragma once

// The feed's reader: what the comparison of a send keeps of each vehicle of a feed. A feed is
// read as a stream, so one with embedded photos (hundreds of megabytes) is never held whole;
// of each vehicle only its key, title, price and digests of its photos and of its other
// elements are kept.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kobrenta {

// One vehicle of a feed, as the comparison needs it. Texts are windows-1250.
struct FeedVehicle {
    std::string title; // make and model
    std::string price;
    std::size_t photoCount = 0;
    std::size_t embeddedPhotos = 0; // of them sent as Base64
    std::uint64_t photos = 0;       // a digest of every photo, in their order
    std::uint64_t rest = 0;         // a digest of every other element
};

using FeedVehicles = std::map<std::string, FeedVehicle>; // by key (`id`)

// Reads a feed given in blocks of any size; throws Error when it is no well-formed feed.
class FeedScanner {
public:
    FeedScanner();
    ~FeedScanner();
    FeedScanner(const FeedScanner&) = delete;
    FeedScanner& operator=(const FeedScanner&) = delete;

    void add(std::string_view block);
    // The vehicles of the whole feed; throws Error when the feed ended early.
    FeedVehicles finish();

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

FeedVehicles readFeedFile(const std::filesystem::path& feed);
// The feed inside an archive of the send history: its one ".xml" entry.
FeedVehicles readArchivedFeed(const std::filesystem::path& archive);

} // namespace kobrenta
