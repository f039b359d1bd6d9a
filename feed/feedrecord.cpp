/*
 * Turns a FeedRecord into text and back. recordText() writes a header, the feed's identity, a
 * vehicle count, one TAB-separated line per vehicle and an end line. parseRecord() accepts only
 * text of exactly that shape and returns nothing for anything else. Texts are escaped so that no
 * field holds a TAB or line break that would split it, and digests are written as 16 hexadecimal
 * digits. recordOfFeed() reads the record beside a feed and keeps it only while the feed's stat()
 * identity still matches.
 */
#include "feed/feedrecord.h"

#include "base/textfile.h"

#include <charconv>
#include <sys/stat.h>
#include <vector>

namespace kobrenta {
namespace {

constexpr std::string_view kHeader = "kobrenta feed record 1";
constexpr std::string_view kEnd = "end";
// Key, title, price, photo count, embedded count, photo digest and rest digest, in the order
// vehicleLine writes them and addVehicle reads them.
constexpr std::size_t kFields = 7;

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            // The backslash itself is doubled, so a literal backslash followed by t is written as
            // three characters and never read back as a TAB.
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A trailing backslash reads as '\0' and is rejected like any unknown escape, which makes
        // the whole field invalid.
        const char next = ++i < text.size() ? text[i] : '\0';
        const char* const from = "\\trn";
        const char* const to = "\\\t\r\n";
        const std::string_view escapes(from);
        // A character's position in `from` picks the character at the same position in `to`: 't'
        // is at 1, giving TAB.
        const std::size_t which = next ? escapes.find(next) : std::string_view::npos;
        if (which == std::string_view::npos) {
            return std::nullopt;
        }
        out += to[which];
    }
    return out;
}

std::string hex(std::uint64_t value) {
    char digits[16];
    // Always 16 lowercase digits with leading zeros kept: 255 gives 00000000000000ff, the exact
    // length parsed() requires for base 16.
    for (int i = 15; i >= 0; --i, value >>= 4) {
        digits[i] = "0123456789abcdef"[value & 15];
    }
    return std::string(digits, sizeof digits);
}

// A whole field of decimal digits, or of 16 hexadecimal ones.
template <typename Number> bool parsed(std::string_view text, Number& value, int base = 10) {
    if (text.empty() || (base == 16 && text.size() != 16)) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole field must be consumed and must carry no sign. A value out of the type's range
    // fails with result_out_of_range.
    return error == std::errc() && end == text.data() + text.size() && text[0] != '-' &&
           text[0] != '+';
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    // Always yields at least one field. Adjacent separators give empty fields, so "a\t\tb" splits
    // into three.
    for (std::size_t at = line.find(separator); at != std::string_view::npos;
         at = line.find(separator)) {
        fields.push_back(line.substr(0, at));
        line.remove_prefix(at + 1);
    }
    fields.push_back(line);
    return fields;
}

std::string vehicleLine(const std::string& key, const FeedVehicle& v) {
    return escaped(key) + '\t' + escaped(v.title) + '\t' + escaped(v.price) + '\t' +
           std::to_string(v.photoCount) + '\t' + std::to_string(v.embeddedPhotos) + '\t' +
           hex(v.photos) + '\t' + hex(v.rest);
}

// One vehicle's line, added to `vehicles`; false when it is no such line or repeats a key.
bool addVehicle(std::string_view line, FeedVehicles& vehicles) {
    const std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() != kFields) {
        return false;
    }
    std::optional<std::string> key = unescaped(fields[0]);
    std::optional<std::string> title = unescaped(fields[1]);
    std::optional<std::string> price = unescaped(fields[2]);
    FeedVehicle vehicle;
    // An embedded count above the photo count is refused.
    if (!key || !title || !price || !parsed(fields[3], vehicle.photoCount) ||
        !parsed(fields[4], vehicle.embeddedPhotos) || vehicle.embeddedPhotos > vehicle.photoCount ||
        !parsed(fields[5], vehicle.photos, 16) || !parsed(fields[6], vehicle.rest, 16)) {
        return false;
    }
    vehicle.title = std::move(*title);
    vehicle.price = std::move(*price);
    // emplace returns false for a key already present, so a repeated key makes the whole record
    // invalid.
    return vehicles.emplace(std::move(*key), std::move(vehicle)).second;
}

bool parseIdentity(std::string_view line, FeedIdentity& feed) {
    const std::vector<std::string_view> fields = split(line, ' ');
    // Single spaces only: a doubled space makes an empty field, which fails to parse.
    return fields.size() == 4 && fields[0] == "feed" && parsed(fields[1], feed.bytes) &&
           parsed(fields[2], feed.inode) && parsed(fields[3], feed.modifiedNs);
}

bool parseCount(std::string_view line, std::size_t& count) {
    const std::vector<std::string_view> fields = split(line, ' ');
    // A count above kMaxFeedVehicles is refused, the same limit the feed reader applies.
    return fields.size() == 2 && fields[0] == "vehicles" && parsed(fields[1], count) &&
           count <= kMaxFeedVehicles;
}

} // namespace

std::optional<FeedIdentity> identityOf(const std::filesystem::path& feed) {
    struct stat info {};
    // A missing path or anything but a regular file has no identity.
    if (::stat(feed.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Time in nanoseconds is seconds × 10^9 plus nanoseconds: 1 s and 5 ns give 1000000005.
    return FeedIdentity{static_cast<std::uint64_t>(info.st_size),
                        static_cast<std::uint64_t>(info.st_ino),
                        std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::filesystem::path recordPathOf(const std::filesystem::path& feed) {
    // A feed without an extension gets ".rec" appended.
    return std::filesystem::path(feed).replace_extension(".rec");
}

std::string recordText(const FeedRecord& record) {
    // The count is taken from vehicles.size(), which parseRecord checks against the number of
    // lines.
    std::string text = std::string(kHeader) + "\nfeed " + std::to_string(record.feed.bytes) + " " +
                       std::to_string(record.feed.inode) + " " +
                       std::to_string(record.feed.modifiedNs) + "\nvehicles " +
                       std::to_string(record.vehicles.size()) + "\n";
    for (const auto& [key, vehicle] : record.vehicles) {
        text += vehicleLine(key, vehicle) + "\n";
    }
    return text + std::string(kEnd) + "\n";
}

std::optional<FeedRecord> parseRecord(std::string_view text) {
    if (!text.ends_with('\n')) {
        return std::nullopt; // cut short
    }
    text.remove_suffix(1);
    const std::vector<std::string_view> lines = split(text, '\n');
    FeedRecord record;
    std::size_t count = 0;
    if (lines.size() < 4 || lines[0] != kHeader || !parseIdentity(lines[1], record.feed) ||
        !parseCount(lines[2], count) || lines.size() != count + 4 || lines.back() != kEnd) {
        return std::nullopt;
    }
    for (std::size_t i = 3; i < 3 + count; ++i) {
        if (!addVehicle(lines[i], record.vehicles)) {
            return std::nullopt;
        }
    }
    return record;
}

void writeFeedRecord(const std::filesystem::path& file, const FeedRecord& record) {
    writeFile(file, recordText(record));
}

std::optional<FeedRecord> readFeedRecord(const std::filesystem::path& file) noexcept {
    try {
        const std::optional<std::string> text = readFile(file);
        // Any exception while reading becomes nothing, as the function is noexcept.
        return text ? parseRecord(*text) : std::nullopt;
    } catch (...) {
        return std::nullopt; // no record to go by: the feed is read instead
    }
}

std::optional<FeedRecord> recordOfFeed(const std::filesystem::path& feed) noexcept {
    std::optional<FeedRecord> record = readFeedRecord(recordPathOf(feed));
    // A feed that is missing compares unequal too, so its record is dropped.
    if (!record || record->feed != identityOf(feed)) {
        return std::nullopt;
    }
    return record;
}

} // namespace kobrenta
