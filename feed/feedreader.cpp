#include "feed/feedreader.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "transfer/zipreader.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fstream>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <mutex>
#include <optional>
#include <thread>

namespace kobrenta {
namespace {

std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

std::string_view view(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

} // namespace

// One pass of libxml2's push parser over the feed (QXmlStreamReader took eight times as
// long over a feed with embedded photos), handing what it parses to the collector of the
// feed's vehicles, which holds no element of any length. XML_PARSE_HUGE stays off: it would let
// libxml2 gather a comment or an attribute of a gigabyte; without it, everything but element text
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
        return vehicles_.finish();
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
        if (!vehicles_.start(name)) {
            problem_ = "více než " + std::to_string(kMaxFeedVehicles) + " vozidel";
            line_ = xmlSAX2GetLineNumber(context_);
            xmlStopParser(context_);
        }
    }

    void characters(std::string_view characters) { vehicles_.characters(characters); }

    void end(std::string_view name) { vehicles_.end(name); }

    [[noreturn]] void fail() {
        std::string problem = problem_;
        while (!problem.empty() && problem.back() == '\n') {
            problem.pop_back();
        }
        throw Error(text("Soubor inzerce nelze přečíst (řádek ") + std::to_string(line_) +
                    "): " + cp1250::fromUtf8(problem));
    }

    xmlParserCtxtPtr context_ = nullptr;
    FeedVehicleCollector vehicles_;
    std::string problem_; // the first error libxml2 reported (UTF-8)
    int line_ = 0;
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

namespace {

// Blocks handed from one thread to another, a few at most, so that memory stays bounded
// however long the feed.
class BlockPipe {
public:
    // Waits for room; false once the reader has stopped.
    bool push(std::string_view block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return blocks_.size() < kMostBlocks || stopped_; });
        if (!stopped_) {
            blocks_.emplace_back(block);
            changed_.notify_all();
        }
        return !stopped_;
    }
    // Waits for a block; nothing once the writer has closed the pipe and all is read.
    std::optional<std::string> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !blocks_.empty() || closed_; });
        if (blocks_.empty()) {
            return std::nullopt;
        }
        std::string block = std::move(blocks_.front());
        blocks_.pop_front();
        changed_.notify_all();
        return block;
    }
    void close() { set(closed_); }
    void stop() { set(stopped_); }

private:
    static constexpr std::size_t kMostBlocks = 8;

    void set(bool& flag) {
        const std::lock_guard lock(mutex_);
        flag = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> blocks_;
    bool closed_ = false;
    bool stopped_ = false;
};

// Inflates the entry on a thread of its own while the caller parses it: the two take about
// as long each. A failure of either side stops the other.
FeedVehicles readInflating(const std::filesystem::path& archive, const std::string& entry) {
    BlockPipe pipe;
    std::exception_ptr failure;
    std::thread inflater([&] {
        try {
            readZipEntry(archive, entry, [&](std::string_view block) { return pipe.push(block); });
        } catch (...) {
            failure = std::current_exception();
        }
        pipe.close();
    });
    FeedReader reader;
    try {
        while (const std::optional<std::string> block = pipe.pop()) {
            reader.add(*block);
        }
    } catch (...) {
        pipe.stop();
        inflater.join();
        throw;
    }
    inflater.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return reader.finish();
}

} // namespace

FeedVehicles readArchivedFeed(const std::filesystem::path& archive) {
    for (const std::string& name : zipEntryNames(archive)) {
        if (name.size() > 4 && name.ends_with(".xml")) {
            return readInflating(archive, name);
        }
    }
    throw Error(text("Archiv ") + shownPath(archive) + text(" neobsahuje soubor inzerce."));
}

} // namespace kobrenta
