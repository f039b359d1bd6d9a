#pragma once

// What the feed's writer and its reader agree on: the names of the elements the reader looks
// for, and what a feed carries. The writer lays the feed out (feedwriter.cpp); the reader
// finds each vehicle by these names, one car element inside cars / cars.

#include <cstddef>
#include <string_view>

namespace kobrenta {

namespace feedtag {
inline constexpr std::string_view kCar = "car";
inline constexpr std::string_view kKey = "id"; // the vehicle's order number (CJ)
inline constexpr std::string_view kMake = "manufacturer";
inline constexpr std::string_view kModel = "model";
inline constexpr std::string_view kPrice = "price_base";
inline constexpr std::string_view kPhotos = "photos";     // the list of the vehicle's photos
inline constexpr std::string_view kEmbeddedPhoto = "b64"; // a photo's Base64, in place of a url
} // namespace feedtag

// What a feed carries, as the writer counts it and as the reader finds it.
struct FeedCounts {
    std::size_t vehicles = 0;
    std::size_t photosReferenced = 0; // as an address on the photo host
    std::size_t photosEmbedded = 0;   // as Base64

    bool operator==(const FeedCounts&) const = default;
};

} // namespace kobrenta
