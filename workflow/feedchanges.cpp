#include "workflow/feedchanges.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "transfer/zipreader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <future>
#include <libxml/SAX2.h>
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
    std::uint64_t take() {
        const std::uint64_t digest = value_;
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

// Of the few texts the comparison keeps (key, price, make, model) no more than this: a feed
// may carry a text element of any length, and memory must not follow it. A longer text keeps
// its beginning and a digest of the whole, so two long texts still tell apart.
constexpr std::size_t kKeptText = 64;

// A kept text as it streams in: its beginning (UTF-8, cut between characters) and a digest.
class KeptText {
public:
    void clear() {
        begin_.clear();
        whole_.take();
        cut_ = false;
    }
    void add(std::string_view utf8) {
        whole_.add(utf8);
        if (cut_) {
            return;
        }
        const std::size_t room = kKeptText - begin_.size();
        if (utf8.size() <= room) {
            begin_ += utf8;
            return;
        }
        std::size_t end = room;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
            --end; // never half a character
        }
        begin_ += utf8.substr(0, end);
        cut_ = true;
    }
    // The text in windows-1250; a cut one ends in "..." and its digest.
    std::string take() {
        std::string value = cp1250::fromUtf8(begin_);
        if (cut_) {
            value += "...#" + std::to_string(whole_.take() % 1000000007);
        }
        clear();
        return value;
    }

private:
    std::string begin_;
    Digest whole_;
    bool cut_ = false;
};

// More vehicles than any dealer offers: a feed beyond it is refused, not held.
constexpr std::size_t kMaxVehicles = 50'000;

} // namespace

// One pass of libxml2's push parser over the feed (QXmlStreamReader took eight times as
// long over a feed with embedded photos). Every text goes into a digest as it streams; only
// the key, the price, the make and the model are kept, and those only up to kKeptText, so
// no element of any length is ever held. XML_PARSE_HUGE stays off: it would let libxml2
// gather a comment or an attribute of a gigabyte; without it, everything but element text
// is refused beyond 10 MB. libxml2 reports through the parser's own handler, never on
// standard error.
class FeedScanner::Reader {
public:
    Reader() {
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC; // a handler of this version has serror
        sax.startElementNs = [](void* self, const xmlChar* name, const xmlChar*, const xmlChar*,
                                int, const xmlChar**, int, int,
                                const xmlChar**) { static_cast<Reader*>(self)->start(view(name)); };
        sax.endElementNs = [](void* self, const xmlChar* name, const xmlChar*, const xmlChar*) {
            static_cast<Reader*>(self)->end(view(name));
        };
        sax.characters = [](void* self, const xmlChar* text, int length) {
            static_cast<Reader*>(self)->characters(std::string_view(
                reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        };
        sax.serror = [](void* self, xmlErrorPtr error) { static_cast<Reader*>(self)->note(error); };
        context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!context_) {
            throw std::bad_alloc();
        }
        xmlCtxtUseOptions(context_, XML_PARSE_NONET);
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
        // Errors without a parser (the encoding conversion's) go to the thread's handler.
        const ThreadErrors errors(this);
        const int failed =
            xmlParseChunk(context_, block.data(), static_cast<int>(block.size()), last ? 1 : 0);
        if (!problem_.empty() || failed != 0 || !context_->wellFormed) {
            fail();
        }
    }

    // Points the thread's libxml2 error handler at this reader while it parses.
    class ThreadErrors {
    public:
        explicit ThreadErrors(Reader* reader)
            : handler_(xmlStructuredError)
            , context_(xmlStructuredErrorContext) {
            xmlSetStructuredErrorFunc(reader, [](void* self, xmlErrorPtr error) {
                static_cast<Reader*>(self)->note(error);
            });
        }
        ~ThreadErrors() { xmlSetStructuredErrorFunc(context_, handler_); }
        ThreadErrors(const ThreadErrors&) = delete;
        ThreadErrors& operator=(const ThreadErrors&) = delete;

    private:
        xmlStructuredErrorFunc handler_;
        void* context_;
    };

    // Keeps the first error or warning: the one that says what went wrong.
    void note(const xmlError* error) {
        if (problem_.empty() && error) {
            // The encoding conversion's errors come without a line: the parser knows it.
            line_ = error->line || !context_ ? error->line : xmlSAX2GetLineNumber(context_);
            problem_ = error->message && *error->message ? error->message : "?";
        }
    }

    void start(std::string_view name) {
        ++depth_;
        if (depth_ == kCarDepth && name == "car") {
            startVehicle();
        } else if (depth_ == kFieldDepth && name == "photos") {
            inPhotos_ = true;
        }
        if (inPhotos_) {
            photo_.add(name);
            vehicle_.embeddedPhotos += name == "b64" ? 1 : 0;
        } else if (depth_ > kCarDepth) {
            startField(name);
        }
    }

    void startVehicle() {
        if (++carsSeen_ > kMaxVehicles) {
            problem_ = "více než " + std::to_string(kMaxVehicles) + " vozidel";
            line_ = xmlSAX2GetLineNumber(context_);
            xmlStopParser(context_);
            return;
        }
        vehicle_ = FeedVehicle{};
        keyValue_.clear();
    }

    void startField(std::string_view name) {
        kept_ = name == "id" ? &key_ : name == "price_base" ? &price_ : nullptr;
        if (name == "manufacturer" || name == "model") {
            kept_ = &titlePart_;
        }
        if (kept_) {
            kept_->clear();
        }
        if (name != "id" && name != "price_base") {
            rest_.add(name);
            rest_.add("=");
        }
    }

    void characters(std::string_view characters) {
        if (inPhotos_) {
            photo_.add(characters);
        } else if (depth_ > kCarDepth) {
            if (kept_) {
                kept_->add(characters);
            }
            if (kept_ != &key_ && kept_ != &price_) {
                rest_.add(characters);
            }
        }
    }

    void end(std::string_view name) {
        if (inPhotos_) {
            endInPhotos();
        } else if (depth_ > kCarDepth) {
            endField(name);
        } else if (depth_ == kCarDepth && name == "car") {
            vehicle_.rest = rest_.take();
            vehicles_[keyValue_] = std::move(vehicle_);
        }
        --depth_;
    }

    void endInPhotos() {
        if (depth_ == kFieldDepth) {
            inPhotos_ = false;
            vehicle_.photos = photos_.take();
        } else if (depth_ == kFieldDepth + 1) {
            ++vehicle_.photoCount;
            photos_.add(std::to_string(photo_.take()) + ";");
        }
    }

    void endField(std::string_view name) {
        if (name == "id") {
            keyValue_ = key_.take();
        } else if (name == "price_base") {
            vehicle_.price = price_.take();
        } else {
            if (kept_ == &titlePart_ && (name == "manufacturer" || name == "model")) {
                vehicle_.title += (vehicle_.title.empty() ? "" : " ") + titlePart_.take();
            }
            rest_.add("\n");
        }
        kept_ = nullptr;
    }

    [[noreturn]] void fail() {
        std::string problem = problem_;
        while (!problem.empty() && problem.back() == '\n') {
            problem.pop_back();
        }
        throw Error(text("Soubor inzerce nelze přečíst (řádek ") + std::to_string(line_) +
                    "): " + cp1250::fromUtf8(problem));
    }

    xmlParserCtxtPtr context_ = nullptr;
    Digest photo_;
    Digest photos_;
    Digest rest_;
    KeptText key_;
    KeptText price_;
    KeptText titlePart_;
    KeptText* kept_ = nullptr; // the kept text the element being read goes to
    FeedVehicles vehicles_;
    FeedVehicle vehicle_;
    std::string keyValue_;
    std::string problem_; // the first error libxml2 reported (UTF-8)
    int line_ = 0;
    std::size_t carsSeen_ = 0;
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
        counts.photosReferenced += vehicle.photoCount - vehicle.embeddedPhotos;
    }
    return counts;
}

FeedVehicles readFeedFile(const std::filesystem::path& feed) {
    std::ifstream in(feed, std::ios::binary);
    if (!in) {
        throw Error(text("Soubor ") + shownPath(feed) + text(" nelze otevřít."));
    }
    FeedScanner scanner;
    std::array<char, std::size_t{64} * 1024> block{};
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
    if (after.photos != before.photos || after.photoCount != before.photoCount) {
        change.photos = std::pair(before.photoCount, after.photoCount);
    }
    if (!change.price && !change.photos && !change.other) {
        return std::nullopt;
    }
    return change;
}

} // namespace

FeedChanges compareFeeds(const std::optional<FeedVehicles>& previous, const FeedVehicles& current) {
    FeedChanges changes;
    changes.basis = previous ? ChangesBasis::Archive : ChangesBasis::FirstSend;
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

namespace {

// The feed of the newest archive that can be read, and why a newer one could not.
struct ArchivedFeed {
    std::optional<FeedVehicles> vehicles;
    std::string unreadable;
};

// A file in place of a kept archive is read only when it is a regular file of the size the
// archive was written with.
void requireAsKept(const KeptArchive& archive) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(archive.file, error);
    if (!std::filesystem::exists(status)) {
        throw Error(text("Archiv ") + shownPath(archive.file) + text(" chybí."));
    }
    if (!std::filesystem::is_regular_file(status) ||
        (archive.bytes && static_cast<std::int64_t>(
                              std::filesystem::file_size(archive.file, error)) != *archive.bytes)) {
        throw Error(text("Archiv ") + shownPath(archive.file) +
                    text(" není takový, jaký byl zapsán (je zkrácený nebo nahrazený)."));
    }
}

ArchivedFeed newestReadable(const std::vector<KeptArchive>& archives) {
    ArchivedFeed found;
    for (const KeptArchive& archive : archives) {
        try {
            requireAsKept(archive);
            found.vehicles = readArchivedFeed(archive.file);
            return found;
        } catch (const Error& error) {
            if (found.unreadable.empty()) {
                found.unreadable = error.what();
            }
        }
    }
    return found;
}

// No archive can be read: the recorded count of the last send is all there is to go by.
FeedChanges compareWithCount(const StoredFeeds& stored, const FeedVehicles& current) {
    if (!stored.lastCount && stored.archives.empty() && stored.unknown.empty()) {
        return compareFeeds(std::nullopt, current);
    }
    FeedChanges changes;
    changes.basis = stored.lastCount ? ChangesBasis::Counts : ChangesBasis::Unknown;
    changes.counts = countsOf(current);
    changes.previousCount = stored.lastCount.value_or(0);
    return changes;
}

} // namespace

FeedChanges compareWithStored(const StoredFeeds& stored, const std::filesystem::path& feed) {
    auto previous = std::async(std::launch::async, [&] { return newestReadable(stored.archives); });
    const FeedVehicles current = readFeedFile(feed);
    const ArchivedFeed archived = previous.get();
    FeedChanges changes = archived.vehicles ? compareFeeds(archived.vehicles, current)
                                            : compareWithCount(stored, current);
    changes.lastCount = stored.lastCount;
    changes.unreadable = archived.unreadable.empty() ? stored.unknown : archived.unreadable;
    return changes;
}

FeedChanges compareWithArchive(const std::optional<std::filesystem::path>& archive,
                               const std::filesystem::path& feed) {
    StoredFeeds stored;
    if (archive) {
        stored.archives.push_back({*archive, std::nullopt});
    }
    return compareWithStored(stored, feed);
}

namespace {

std::string comparisonSummary(const FeedChanges& changes) {
    std::size_t priced = 0;
    for (const ChangedVehicle& change : changes.changed) {
        priced += change.price ? 1 : 0;
    }
    std::string summary = text("Nová: ") + std::to_string(changes.added.size()) +
                          text(", změněná: ") + std::to_string(changes.changed.size()) +
                          text(" (cena: ") + std::to_string(priced) +
                          text("), stažená z inzerce: ") + std::to_string(changes.removed.size());
    if (!changes.unreadable.empty()) {
        summary += text("\nPorovnáno se starším odesláním, archiv posledního nelze přečíst: ") +
                   changes.unreadable;
    }
    return summary;
}

// Why the archive of the last send was not compared with, as a sentence.
std::string unreadableReason(const FeedChanges& changes) {
    if (changes.unreadable.empty()) {
        return text("Archiv posledního odeslání chybí.");
    }
    return changes.unreadable.ends_with('.') ? changes.unreadable : changes.unreadable + ".";
}

} // namespace

std::string changesSummary(const FeedChanges& changes) {
    switch (changes.basis) {
    case ChangesBasis::FirstSend:
        return text("První odeslání: o dřívějším odeslání není záznam, všech ") +
               std::to_string(changes.added.size()) + text(" vozidel bude nových.");
    case ChangesBasis::Counts:
        return text("Změny oproti poslednímu odeslání nelze zjistit: ") +
               unreadableReason(changes) + text(" Naposledy odesláno vozidel: ") +
               std::to_string(changes.previousCount) + text(", nyní: ") +
               std::to_string(changes.counts.vehicles) + ".";
    case ChangesBasis::Unknown:
        return text("Změny oproti poslednímu odeslání nelze zjistit: ") + unreadableReason(changes);
    case ChangesBasis::Archive:
        break;
    }
    return comparisonSummary(changes);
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

namespace {

bool tooMany(std::size_t takenOff, std::size_t before) {
    return takenOff >= 5 && takenOff * 2 > before;
}

// At least this many of the last send's vehicles go, whichever they are.
std::size_t takenOffByCount(const FeedChanges& changes) {
    const std::size_t before = changes.lastCount.value_or(0);
    return before > changes.counts.vehicles ? before - changes.counts.vehicles : 0;
}

bool tooManyByComparison(const FeedChanges& changes) {
    return tooMany(changes.removed.size(), changes.previousCount);
}

// The recorded count catches what an older archive, compared in place of the last one,
// would hide.
bool tooManyByCount(const FeedChanges& changes) {
    return changes.lastCount && tooMany(takenOffByCount(changes), *changes.lastCount);
}

} // namespace

bool takesOffTooMany(const FeedChanges& changes) {
    return changes.basis == ChangesBasis::Unknown || tooManyByComparison(changes) ||
           tooManyByCount(changes);
}

std::string takeOffWarning(const FeedChanges& changes) {
    if (changes.basis == ChangesBasis::Unknown) {
        return text("Pozor: historie odesílání nedovoluje zjistit, kolik vozidel bude "
                    "odesláním staženo z inzerce. Opravdu odeslat?");
    }
    const bool byCount = !tooManyByComparison(changes) && tooManyByCount(changes);
    const std::size_t takenOff = byCount ? takenOffByCount(changes) : changes.removed.size();
    const std::size_t before = byCount ? *changes.lastCount : changes.previousCount;
    return text("Pozor: odesláním bude z inzerce staženo ") + std::to_string(takenOff) + " z " +
           std::to_string(before) + text(" dosud inzerovaných vozidel. Opravdu odeslat?");
}

} // namespace kobrenta
