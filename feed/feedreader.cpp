#include "feed/feedreader.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "transfer/zipreader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <libxml/SAX2.h>
#include <libxml/parser.h>

namespace kobrenta {
namespace {

// Depths of the feed's elements as the writer lays them out: cars / cars / car / field /
// photo or item / photo part.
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
class FeedReader::Parser {
public:
    Parser() {
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC; // a handler of this version has serror
        sax.startElementNs = [](void* self, const xmlChar* name, const xmlChar*, const xmlChar*,
                                int, const xmlChar**, int, int,
                                const xmlChar**) { static_cast<Parser*>(self)->start(view(name)); };
        sax.endElementNs = [](void* self, const xmlChar* name, const xmlChar*, const xmlChar*) {
            static_cast<Parser*>(self)->end(view(name));
        };
        sax.characters = [](void* self, const xmlChar* text, int length) {
            static_cast<Parser*>(self)->characters(std::string_view(
                reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        };
        sax.serror = [](void* self, xmlErrorPtr error) { static_cast<Parser*>(self)->note(error); };
        context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!context_) {
            throw std::bad_alloc();
        }
        xmlCtxtUseOptions(context_, XML_PARSE_NONET);
    }
    ~Parser() {
        xmlFreeDoc(context_->myDoc);
        xmlFreeParserCtxt(context_);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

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

    // Points the thread's libxml2 error handler at this parser while it parses.
    class ThreadErrors {
    public:
        explicit ThreadErrors(Parser* parser)
            : handler_(xmlStructuredError)
            , context_(xmlStructuredErrorContext) {
            xmlSetStructuredErrorFunc(parser, [](void* self, xmlErrorPtr error) {
                static_cast<Parser*>(self)->note(error);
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
        if (depth_ == kCarDepth && name == feedtag::kCar) {
            startVehicle();
        } else if (depth_ == kFieldDepth && name == feedtag::kPhotos) {
            inPhotos_ = true;
        }
        if (inPhotos_) {
            photo_.add(name);
            vehicle_.embeddedPhotos += name == feedtag::kEmbeddedPhoto ? 1 : 0;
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
        kept_ = name == feedtag::kKey ? &key_ : name == feedtag::kPrice ? &price_ : nullptr;
        if (name == feedtag::kMake || name == feedtag::kModel) {
            kept_ = &titlePart_;
        }
        if (kept_) {
            kept_->clear();
        }
        if (name != feedtag::kKey && name != feedtag::kPrice) {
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
        } else if (depth_ == kCarDepth && name == feedtag::kCar) {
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
        if (name == feedtag::kKey) {
            keyValue_ = key_.take();
        } else if (name == feedtag::kPrice) {
            vehicle_.price = price_.take();
        } else {
            if (kept_ == &titlePart_ && (name == feedtag::kMake || name == feedtag::kModel)) {
                addTitlePart(titlePart_.take());
            }
            rest_.add("\n");
        }
        kept_ = nullptr;
    }

    // The writer writes the model also when it is blank: a title is never "Tatra ".
    void addTitlePart(const std::string& part) {
        if (!part.empty()) {
            vehicle_.title += (vehicle_.title.empty() ? "" : " ") + part;
        }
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

FeedReader::FeedReader()
    : parser_(std::make_unique<Parser>()) {}

FeedReader::~FeedReader() = default;

void FeedReader::add(std::string_view block) {
    parser_->add(block);
}

FeedVehicles FeedReader::finish() {
    return parser_->finish();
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
    FeedReader reader;
    std::array<char, std::size_t{64} * 1024> block{};
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        reader.add(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    return reader.finish();
}

FeedVehicles readArchivedFeed(const std::filesystem::path& archive) {
    for (const std::string& name : zipEntryNames(archive)) {
        if (name.size() > 4 && name.ends_with(".xml")) {
            FeedReader reader;
            readZipEntry(archive, name, [&](std::string_view block) {
                reader.add(block);
                return true;
            });
            return reader.finish();
        }
    }
    throw Error(text("Archiv ") + shownPath(archive) + text(" neobsahuje soubor inzerce."));
}

} // namespace kobrenta
