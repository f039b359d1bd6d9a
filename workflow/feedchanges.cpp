#include "workflow/feedchanges.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "transfer/zipreader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <future>
#include <libxml/parser.h>

namespace kobrenta {
namespace {

// Depths of the feed's elements: cars / cars / car / field / photo or item / photo part.
constexpr int kCarDepth = 3;
constexpr int kFieldDepth = 4;

std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

// FNV-1a, 64 bits, fed in pieces of any size: a digest to tell two photos or two sets of
// fields apart, fast enough for hundreds of megabytes of Base64.
class Digest {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            value_ = (value_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        }
    }
    std::string take() {
        const std::string digest = std::to_string(value_);
        value_ = kBasis;
        return digest;
    }

private:
    static constexpr std::uint64_t kBasis = 0xcbf29ce484222325ULL;
    std::uint64_t value_ = kBasis;
};

std::string_view view(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

} // namespace

// One pass of libxml2's push parser over the feed (QXmlStreamReader took eight times as
// long over a feed with embedded photos). Field texts are gathered per element (UTF-8); a
// photo's text goes straight into its digest, so an embedded photo is never held.
class FeedScanner::Reader {
public:
    Reader() {
        xmlSAXHandler sax{};
        sax.startElement = [](void* self, const xmlChar* name, const xmlChar**) {
            static_cast<Reader*>(self)->start(view(name));
        };
        sax.endElement = [](void* self, const xmlChar* name) {
            static_cast<Reader*>(self)->end(view(name));
        };
        sax.characters = [](void* self, const xmlChar* text, int length) {
            static_cast<Reader*>(self)->characters(std::string_view(
                reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        };
        context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!context_) {
            throw std::bad_alloc();
        }
        xmlCtxtUseOptions(context_, XML_PARSE_HUGE | XML_PARSE_NONET);
    }
    ~Reader() {
        xmlFreeDoc(context_->myDoc);
        xmlFreeParserCtxt(context_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void add(std::string_view block) { parse(block, false); }

    FeedVehicles finish() {
        parse({}, true);
        return std::move(vehicles_);
    }

private:
    void parse(std::string_view block, bool last) {
        if (xmlParseChunk(context_, block.data(), static_cast<int>(block.size()), last ? 1 : 0) !=
                0 ||
            !context_->wellFormed) {
            const xmlError* error = xmlCtxtGetLastError(context_);
            fail(error ? error->line : 0, error && error->message ? error->message : "");
        }
    }

    void start(std::string_view name) {
        ++depth_;
        text_.clear();
        if (depth_ == kCarDepth && name == "car") {
            vehicle_ = FeedVehicle{};
            key_.clear();
        }
        if (depth_ == kFieldDepth && name == "photos") {
            inPhotos_ = true;
        }
        if (inPhotos_) {
            photo_.add(name);
            vehicle_.embeddedPhotos += name == "b64" ? 1 : 0;
        }
    }

    void characters(std::string_view characters) {
        if (inPhotos_) {
            photo_.add(characters);
        } else if (depth_ > kCarDepth) {
            text_ += characters;
        }
    }

    void end(std::string_view name) {
        if (inPhotos_) {
            endInPhotos();
        } else if (depth_ > kCarDepth) {
            field(name);
        } else if (depth_ == kCarDepth && name == "car") {
            vehicle_.rest = rest_.take();
            vehicles_[key_] = std::move(vehicle_);
        }
        --depth_;
    }

    void endInPhotos() {
        if (depth_ == kFieldDepth) {
            inPhotos_ = false;
        } else if (depth_ == kFieldDepth + 1) {
            vehicle_.photos.push_back(photo_.take());
        }
    }

    void field(std::string_view name) {
        const std::string value = cp1250::fromUtf8(text_);
        if (name == "id") {
            key_ = value;
        } else if (name == "price_base") {
            vehicle_.price = value;
        } else {
            if (name == "manufacturer" || name == "model") {
                vehicle_.title += (vehicle_.title.empty() ? "" : " ") + value;
            }
            rest_.add(name);
            rest_.add("=");
            rest_.add(text_);
            rest_.add("\n");
        }
    }

    [[noreturn]] void fail(int line, std::string problem) {
        while (!problem.empty() && problem.back() == '\n') {
            problem.pop_back();
        }
        throw Error(text("Soubor inzerce nelze přečíst (řádek ") + std::to_string(line) +
                    "): " + cp1250::fromUtf8(problem));
    }

    xmlParserCtxtPtr context_ = nullptr;
    Digest photo_;
    Digest rest_;
    FeedVehicles vehicles_;
    FeedVehicle vehicle_;
    std::string key_;
    std::string text_;
    int depth_ = 0;
    bool inPhotos_ = false;
};

FeedScanner::FeedScanner()
    : reader_(std::make_unique<Reader>()) {}

FeedScanner::~FeedScanner() = default;

void FeedScanner::add(std::string_view block) {
    reader_->add(block);
}

FeedVehicles FeedScanner::finish() {
    return reader_->finish();
}

FeedCounts countsOf(const FeedVehicles& vehicles) {
    FeedCounts counts;
    counts.vehicles = vehicles.size();
    for (const auto& [key, vehicle] : vehicles) {
        counts.photosEmbedded += vehicle.embeddedPhotos;
        counts.photosReferenced += vehicle.photos.size() - vehicle.embeddedPhotos;
    }
    return counts;
}

FeedVehicles readFeedFile(const std::filesystem::path& feed) {
    std::ifstream in(feed, std::ios::binary);
    if (!in) {
        throw Error(text("Soubor ") + shownPath(feed) + text(" nelze otevřít."));
    }
    FeedScanner scanner;
    std::array<char, 64 * 1024> block{};
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        scanner.add(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    return scanner.finish();
}

FeedVehicles readArchivedFeed(const std::filesystem::path& archive) {
    for (const std::string& name : zipEntryNames(archive)) {
        if (name.size() > 4 && name.ends_with(".xml")) {
            FeedScanner scanner;
            readZipEntry(archive, name, [&](std::string_view block) {
                scanner.add(block);
                return true;
            });
            return scanner.finish();
        }
    }
    throw Error(text("Archiv ") + shownPath(archive) + text(" neobsahuje soubor inzerce."));
}

namespace {

std::optional<ChangedVehicle> changeOf(const std::string& key, const FeedVehicle& before,
                                       const FeedVehicle& after) {
    ChangedVehicle change{key, after.title, std::nullopt, std::nullopt, after.rest != before.rest};
    if (after.price != before.price) {
        change.price = std::pair(before.price, after.price);
    }
    if (after.photos != before.photos) {
        change.photos = std::pair(before.photos.size(), after.photos.size());
    }
    if (!change.price && !change.photos && !change.other) {
        return std::nullopt;
    }
    return change;
}

} // namespace

FeedChanges compareFeeds(const std::optional<FeedVehicles>& previous, const FeedVehicles& current) {
    FeedChanges changes;
    changes.firstSend = !previous;
    changes.counts = countsOf(current);
    const FeedVehicles none;
    const FeedVehicles& before = previous ? *previous : none;
    changes.previousCount = before.size();
    for (const auto& [key, vehicle] : current) {
        const auto old = before.find(key);
        if (old == before.end()) {
            changes.added.emplace_back(key, vehicle.title);
        } else if (auto change = changeOf(key, old->second, vehicle)) {
            changes.changed.push_back(std::move(*change));
        }
    }
    for (const auto& [key, vehicle] : before) {
        if (!current.contains(key)) {
            changes.removed.emplace_back(key, vehicle.title);
        }
    }
    return changes;
}

FeedChanges compareWithArchive(const std::optional<std::filesystem::path>& archive,
                               const std::filesystem::path& feed) {
    if (!archive) {
        return compareFeeds(std::nullopt, readFeedFile(feed));
    }
    auto previous = std::async(std::launch::async, [&] { return readArchivedFeed(*archive); });
    const FeedVehicles current = readFeedFile(feed);
    return compareFeeds(previous.get(), current);
}

std::string changesSummary(const FeedChanges& changes) {
    if (changes.firstSend) {
        return text("První odeslání: o dřívějším odeslání není záznam, všech ") +
               std::to_string(changes.added.size()) + text(" vozidel bude nových.");
    }
    std::size_t priced = 0;
    for (const ChangedVehicle& change : changes.changed) {
        priced += change.price ? 1 : 0;
    }
    return text("Nová: ") + std::to_string(changes.added.size()) + text(", změněná: ") +
           std::to_string(changes.changed.size()) + text(" (cena: ") + std::to_string(priced) +
           text("), stažená z inzerce: ") + std::to_string(changes.removed.size());
}

namespace {

std::string listOf(const char* heading,
                   const std::vector<std::pair<std::string, std::string>>& vehicles) {
    std::string list = text(heading) + " (" + std::to_string(vehicles.size()) + "):\n";
    for (const auto& [key, title] : vehicles) {
        list += "  " + key + "  " + title + "\n";
    }
    return list;
}

std::string changeLine(const ChangedVehicle& change) {
    std::string line = "  " + change.key + "  " + change.title + ":";
    if (change.price) {
        line += text(" cena ") + change.price->first + " -> " + change.price->second + ";";
    }
    if (change.photos) {
        line += text(" fotografie (") + std::to_string(change.photos->first) + " -> " +
                std::to_string(change.photos->second) + ");";
    }
    if (change.other) {
        line += text(" další údaje;");
    }
    line.back() = '\n';
    return line;
}

} // namespace

std::string changesDetails(const FeedChanges& changes) {
    std::string details = listOf("Nová vozidla", changes.added);
    details += text("Změněná vozidla (") + std::to_string(changes.changed.size()) + "):\n";
    for (const ChangedVehicle& change : changes.changed) {
        details += changeLine(change);
    }
    return details + listOf("Stažená z inzerce", changes.removed);
}

bool takesOffTooMany(const FeedChanges& changes) {
    const std::size_t removed = changes.removed.size();
    return removed >= 5 && removed * 2 > changes.previousCount;
}

std::string takeOffWarning(const FeedChanges& changes) {
    return text("Pozor: odesláním bude z inzerce staženo ") +
           std::to_string(changes.removed.size()) + " z " + std::to_string(changes.previousCount) +
           text(" dosud inzerovaných vozidel. Opravdu odeslat?");
}

} // namespace kobrenta
