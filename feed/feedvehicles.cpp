/*
 * Turns a stream of element starts, texts and ends into one FeedVehicle per car element, keyed by
 * the text of its key element. FeedVehicleCollector tracks the depth and a stack of open elements
 * below the current car. As each element closes, digestAt picks the ShortDigest it feeds: the
 * current photo's, or the vehicle's rest. Key, price, make and model texts stream into KeptText
 * buffers, which hold a short prefix and a digest of the whole. An element's own text goes through
 * a TextDigest, which consumes 32-byte steps in four lanes and carries any partial step from one
 * call to the next. Calls must come in document order (start, characters, end) and finish only
 * once at the end.
 */
#include "feed/feedvehicles.h"

#include "base/cp1250.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kobrenta {
namespace {

// Depths of the feed's elements as the writer lays them out: cars / cars / car / field /
// photo or item / photo part.
constexpr int kCarDepth = 3;
constexpr int kFieldDepth = 4;

constexpr std::uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
constexpr std::uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Copies through memcpy, so the eight bytes need no alignment; the value follows the machine's
// byte order.
std::uint64_t word(const char* bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// One lane's step: the word, scaled by a constant, is added to the lane, which is then rotated by
// 31 and multiplied.
std::uint64_t mixed(std::uint64_t lane, const char* bytes) {
    return std::rotl(lane + word(bytes) * kPrime2, 31) * kPrime1;
}

// Of the few texts the comparison keeps no more than this many bytes of UTF-8.
constexpr std::size_t kKeptText = 64;

} // namespace

// Every photo that is not embedded counts as referenced: a vehicle with photoCount 5 and 2
// embedded adds 2 embedded and 3 referenced.
FeedCounts countsOf(const FeedVehicles& vehicles) {
    FeedCounts counts;
    counts.vehicles = vehicles.size();
    for (const auto& [key, vehicle] : vehicles) {
        counts.photosEmbedded += vehicle.embeddedPhotos;
        counts.photosReferenced += vehicle.photoCount - vehicle.embeddedPhotos;
    }
    return counts;
}

void ShortDigest::add(std::string_view bytes) {
    for (const char c : bytes) {
        // XOR first, then multiply, byte by byte, so "ab" then "c" gives the same value as "abc".
        value_ = (value_ ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
}

// The number is fed as its eight bytes in machine order; endBelow uses this for an element's
// TextDigest result.
void ShortDigest::add(std::uint64_t number) {
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    add(std::string_view(bytes, sizeof bytes));
}

// Resetting to the basis lets the same object start over for the next element or vehicle.
std::uint64_t ShortDigest::take() {
    const std::uint64_t digest = value_;
    value_ = kBasis;
    return digest;
}

// A carry left by an earlier call is topped up first: with 20 bytes carried and a 50-byte piece,
// 12 bytes complete a step, one full step runs in the loop, and 6 bytes are carried.
void TextDigest::add(std::string_view bytes) {
    length_ += bytes.size();
    if (carried_ > 0) {
        const std::size_t taken = std::min(kStep - carried_, bytes.size());
        std::memcpy(carry_.data() + carried_, bytes.data(), taken);
        carried_ += taken;
        bytes.remove_prefix(taken);
        // The piece was used up without filling the carry; going on would set carried_ to zero and
        // lose those bytes.
        if (carried_ < kStep) {
            return;
        }
        step(carry_.data());
        carried_ = 0;
    }
    // The lanes in locals, so that they stay in registers over a long text.
    std::array<std::uint64_t, 4> lanes = lanes_;
    for (; bytes.size() >= kStep; bytes.remove_prefix(kStep)) {
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            lanes[lane] = mixed(lanes[lane], bytes.data() + 8 * lane);
        }
    }
    lanes_ = lanes;
    // Fewer than 32 bytes remain; they wait for the next piece or for take.
    std::memcpy(carry_.data(), bytes.data(), bytes.size());
    carried_ = bytes.size();
}

void TextDigest::step(const char* bytes) {
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        lanes_[lane] = mixed(lanes_[lane], bytes + 8 * lane);
    }
}

std::uint64_t TextDigest::take() {
    std::uint64_t digest = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) +
                           std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
    // The total length and the carried tail, fed byte by byte, enter the digest, so every byte
    // counts even without a full step.
    digest ^= length_ * kPrime1;
    for (std::size_t i = 0; i < carried_; ++i) {
        digest = (digest ^ static_cast<unsigned char>(carry_[i])) * kFnvPrime;
    }
    digest ^= digest >> 33;
    digest *= kPrime2;
    digest ^= digest >> 29;
    digest *= kPrime1;
    digest ^= digest >> 32;
    *this = TextDigest();
    return digest;
}

// take on the digest is used only for its reset.
void KeptText::clear() {
    begin_.clear();
    whole_.take();
    cut_ = false;
}

void KeptText::add(std::string_view utf8) {
    whole_.add(utf8);
    if (cut_) {
        return;
    }
    // Once cut_ is set, later pieces feed only the digest of the whole.
    const std::size_t room = kKeptText - begin_.size();
    if (utf8.size() <= room) {
        begin_ += utf8;
        return;
    }
    std::size_t end = room;
    // Backs off continuation bytes: with room 3 and the piece "ab" followed by the two bytes of
    // "č", end stops at 2 and "ab" is kept.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end; // never half a character
    }
    begin_ += utf8.substr(0, end);
    cut_ = true;
}

std::string KeptText::take() {
    std::string value = cp1250::fromUtf8(begin_);
    if (cut_) {
        // Two long texts that share their first 64 bytes still usually differ by this suffix.
        value += "...#" + std::to_string(whole_.take() % 1000000007);
    }
    clear();
    return value;
}

// Depth counts every element, but a car is only recognised at depth 3. Past kMaxFeedVehicles,
// start returns false and that car is not started.
bool FeedVehicleCollector::start(std::string_view name) {
    ++depth_;
    if (depth_ == kCarDepth && name == feedtag::kCar) {
        if (++carsSeen_ > kMaxFeedVehicles) {
            return false;
        }
        startVehicle();
    } else if (inCar_ && depth_ > kCarDepth) {
        startBelow(name);
    }
    return true;
}

// Digests are taken only to reset them, so nothing of the previous car reaches this one.
void FeedVehicleCollector::startVehicle() {
    vehicle_ = FeedVehicle{};
    keyValue_.clear();
    open_.clear();
    photo_.take();
    photos_.take();
    rest_.take();
    kept_ = nullptr;
    inCar_ = true;
    inPhotos_ = false;
}

void FeedVehicleCollector::startBelow(std::string_view name) {
    // A parent is known only when its first child starts, so its name and "{" go into the digest
    // now, ahead of the child's.
    if (!open_.empty() && !open_.back().parent) {
        Open& parent = open_.back();
        parent.parent = true;
        if (ShortDigest* digest = digestAt(static_cast<std::size_t>(depth_ - 1), parent.name)) {
            digest->add(parent.name);
            digest->add("{");
        }
    }
    if (depth_ == kFieldDepth && name == feedtag::kPhotos) {
        inPhotos_ = true;
    }
    open_.push_back({std::string(name), {}, false});
    if (inPhotos_) {
        // Inside the photo list nothing is kept; only embedded-photo elements are counted.
        vehicle_.embeddedPhotos += name == feedtag::kEmbeddedPhoto ? 1 : 0;
    } else {
        keep(name);
    }
}

void FeedVehicleCollector::keep(std::string_view name) {
    // Any other name sets kept_ to null, so that element's text is kept nowhere.
    kept_ = name == feedtag::kKey ? &key_ : name == feedtag::kPrice ? &price_ : nullptr;
    if (name == feedtag::kMake || name == feedtag::kModel) {
        kept_ = &titlePart_;
    }
    if (kept_) {
        kept_->clear();
    }
}

void FeedVehicleCollector::characters(std::string_view utf8) {
    // Text directly inside the car element has no open element, so indents between fields count
    // for nothing.
    if (inCar_ && !open_.empty()) {
        open_.back().text.add(utf8);
        if (kept_) {
            kept_->add(utf8);
        }
    }
}

void FeedVehicleCollector::end(std::string_view name) {
    if (inCar_ && depth_ > kCarDepth) {
        // Runs before depth_ is lowered, since digestAt in endBelow reads the closing element's
        // depth.
        endBelow();
        if (inPhotos_ && depth_ == kFieldDepth) {
            inPhotos_ = false;
            vehicle_.photos = photos_.take();
        } else if (inPhotos_ && depth_ == kFieldDepth + 1) {
            // A photo closes at depth 5: its digest joins the list's, in photo order.
            ++vehicle_.photoCount;
            photos_.add(photo_.take());
        } else if (!inPhotos_) {
            endKept(name);
        }
    } else if (inCar_ && depth_ == kCarDepth) {
        vehicle_.rest = rest_.take();
        // A second car with the same key replaces the first.
        vehicles_[keyValue_] = std::move(vehicle_);
        inCar_ = false;
    }
    --depth_;
}

// An element without children counts by its name and text, one with children by the names
// around them.
void FeedVehicleCollector::endBelow() {
    Open& element = open_.back();
    if (ShortDigest* digest = digestAt(static_cast<std::size_t>(depth_), element.name)) {
        if (element.parent) {
            digest->add("}");
        } else {
            digest->add(element.name);
            digest->add("=");
            // Even a long Base64 text adds just eight bytes here.
            digest->add(element.text.take());
        }
    }
    open_.pop_back();
}

void FeedVehicleCollector::endKept(std::string_view name) {
    if (name == feedtag::kKey) {
        keyValue_ = key_.take();
    } else if (name == feedtag::kPrice) {
        vehicle_.price = price_.take();
    } else if (kept_ == &titlePart_ && (name == feedtag::kMake || name == feedtag::kModel)) {
        addTitlePart(titlePart_.take());
    }
    kept_ = nullptr;
}

// Where an element at `depth` counts: a photo's parts for that photo, the photo list itself
// for nothing (its photos count), the key and the price for nothing (they stand apart), every
// other element for the rest.
ShortDigest* FeedVehicleCollector::digestAt(std::size_t depth, std::string_view name) {
    if (inPhotos_) {
        return depth > kFieldDepth ? &photo_ : nullptr;
    }
    return name == feedtag::kKey || name == feedtag::kPrice ? nullptr : &rest_;
}

// The writer writes the model also when it is blank: a title is never "Tatra ".
void FeedVehicleCollector::addTitlePart(const std::string& part) {
    if (!part.empty()) {
        // "Tatra" and "815" give "Tatra 815"; "Tatra" and a blank model give "Tatra".
        vehicle_.title += (vehicle_.title.empty() ? "" : " ") + part;
    }
}

} // namespace kobrenta
