#pragma once

// The feed's reader: what the comparison of a send keeps of each vehicle of a feed. A feed is
// read as a stream, so one with embedded photos (hundreds of megabytes) is never held whole;
// of each vehicle only its key, title, price and digests of its photos and of its other
// elements are kept (feedvehicles.h). It reads what the writer (feedwriter.h) writes, by the names
// both take from feedformat.h, and any other well-formed feed of that shape.

#include "feed/feedvehicles.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kobrenta {

// Reads a feed given in blocks of any size; throws Error when it is no well-formed feed.
class FeedReader {
public:
    FeedReader();
    ~FeedReader();
    FeedReader(const FeedReader&) = delete;
    FeedReader& operator=(const FeedReader&) = delete;

    void add(std::string_view block);
    // The vehicles of the whole feed; throws Error when the feed ended early.
    FeedVehicles finish();

private:
    class Parser;
    std::unique_ptr<Parser> parser_;
};

// Convenience readers of a whole file; they throw Error when it cannot be opened or read, or
// is no well-formed feed.
FeedVehicles readFeedFile(const std::filesystem::path& feed);
// The feed inside an archive of the send history: its one ".xml" entry.
FeedVehicles readArchivedFeed(const std::filesystem::path& archive);

} // namespace kobrenta
