#pragma once

// What the comparison of a send keeps of each vehicle of a feed (its key, title, price and
// digests of its photos and of its other elements), gathered from the feed's elements as they
// stream by. The reader (feedreader.h) hands over what libxml2 parses, the writer
// (feedwriter.h) what it writes: one collector for both, so that the record the writer keeps
// of a feed (feedrecord.h) and a reading of the same feed agree to the last digest.

#include "feed/feedformat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// One vehicle of a feed, as the comparison needs it. Texts are windows-1250.
struct FeedVehicle {
    std::string title; // make and model
    std::string price;
    std::size_t photoCount = 0;
    std::size_t embeddedPhotos = 0; // of them sent as Base64
    std::uint64_t photos = 0;       // a digest of every photo, in their order
    std::uint64_t rest = 0;         // a digest of every other element

    bool operator==(const FeedVehicle&) const = default;
};

using FeedVehicles = std::map<std::string, FeedVehicle>; // by key (`id`)

FeedCounts countsOf(const FeedVehicles& vehicles);

// More vehicles than any dealer offers: a feed beyond it is refused, not held.
inline constexpr std::size_t kMaxFeedVehicles = 50'000;

// FNV-1a, 64 bits, fed in pieces of any size: for the short texts of a feed.
class ShortDigest {
public:
    void add(std::string_view bytes);
    void add(std::uint64_t number);
    std::uint64_t take();

private:
    static constexpr std::uint64_t kBasis = 0xcbf29ce484222325ULL;
    std::uint64_t value_ = kBasis;
};

// A digest of an element's text of any length, fed in pieces of any size: four lanes of
// eight bytes a step, so that hundreds of megabytes of Base64 cost a small part of encoding
// them. Pieces cut anywhere give the digest of the whole.
class TextDigest {
public:
    void add(std::string_view bytes);
    std::uint64_t take();

private:
    static constexpr std::size_t kStep = 32;
    void step(const char* bytes);

    std::array<std::uint64_t, 4> lanes_ = kSeeds;
    std::array<char, kStep> carry_{};
    std::size_t carried_ = 0;
    std::uint64_t length_ = 0;

    static constexpr std::array<std::uint64_t, 4> kSeeds = {
        0x60ea27eeadc0b5d6ULL, 0xc2b2ae3d27d4eb4fULL, 0x9e3779b185ebca87ULL, 0x61c8864e7a143579ULL};
};

// A kept text (key, price, make, model) as it streams in: no more than its first 64 bytes
// of UTF-8, cut between characters, and a digest of the whole, so that memory never follows
// a text element of any length and two long texts still tell apart.
class KeptText {
public:
    void clear();
    void add(std::string_view utf8);
    // The text in windows-1250; a cut one ends in "..." and its digest.
    std::string take();

private:
    std::string begin_;
    ShortDigest whole_;
    bool cut_ = false;
};

// The vehicles of a feed from its elements: each car element inside cars / cars. A vehicle's
// digests go by the elements below it: the name and the text of every element without
// children (so the line ends and indents between elements count for nothing), and the names
// around those with children; the key and the price stand apart, and every element of the
// photo list counts for the photos.
class FeedVehicleCollector {
public:
    // An element begins. False when it is a vehicle beyond kMaxFeedVehicles: the feed is then
    // refused.
    bool start(std::string_view name);
    // Text of the element last begun (UTF-8, after the XML parser's rules: entities replaced,
    // every line end "\n").
    void characters(std::string_view utf8);
    void end(std::string_view name);

    FeedVehicles finish() { return std::move(vehicles_); }

private:
    // An element below a car element that is still open.
    struct Open {
        std::string name;
        TextDigest text;
        bool parent = false; // it has children
    };

    void startVehicle();
    void startBelow(std::string_view name);
    void endBelow();
    void keep(std::string_view name);
    void endKept(std::string_view name);
    ShortDigest* digestAt(std::size_t depth, std::string_view name);
    void addTitlePart(const std::string& part);

    FeedVehicles vehicles_;
    FeedVehicle vehicle_;
    std::string keyValue_;
    std::vector<Open> open_; // below the car element being read, the outermost first
    ShortDigest photo_;
    ShortDigest photos_;
    ShortDigest rest_;
    KeptText key_;
    KeptText price_;
    KeptText titlePart_;
    KeptText* kept_ = nullptr; // the kept text the element being read goes to
    std::size_t carsSeen_ = 0;
    int depth_ = 0;
    bool inCar_ = false;
    bool inPhotos_ = false;
};

} // namespace kobrenta
