#include "workflow/feedchanges.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "transfer/zipreader.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <array>
#include <fstream>

namespace kobrenta {
namespace {

// Depths of the feed's elements: cars / cars / car / field / photo or item / photo part.
constexpr int kCarDepth = 3;
constexpr int kFieldDepth = 4;

std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

std::string fromQString(const QString& value) {
    return cp1250::fromUtf8(value.toStdString());
}

std::string digestOf(QCryptographicHash& hash) {
    const std::string digest = hash.result().toHex().toStdString();
    hash.reset();
    return digest;
}

} // namespace

// One pass over the feed's tokens. Field texts are gathered per element; a photo's text goes
// straight into its digest, so an embedded photo is never held.
class FeedScanner::Reader {
public:
    void add(std::string_view block) {
        xml_.addData(QByteArray(block.data(), static_cast<qsizetype>(block.size())));
        run();
    }

    FeedVehicles finish() {
        if (!done_) {
            fail(text("soubor končí předčasně"));
        }
        return std::move(vehicles_);
    }

private:
    void run() {
        while (!done_) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    return;
                }
                fail(fromQString(xml_.errorString()));
            }
            take(token);
        }
    }

    void take(QXmlStreamReader::TokenType token) {
        switch (token) {
        case QXmlStreamReader::StartElement:
            start(xml_.name().toString());
            break;
        case QXmlStreamReader::Characters:
            characters(xml_.text());
            break;
        case QXmlStreamReader::EndElement:
            end(xml_.name().toString());
            break;
        case QXmlStreamReader::EndDocument:
            done_ = true;
            break;
        default:
            break;
        }
    }

    void start(const QString& name) {
        ++depth_;
        text_.clear();
        if (depth_ == kCarDepth && name == "car") {
            vehicle_ = FeedVehicle{};
            key_.clear();
            rest_.reset();
        }
        if (depth_ == kFieldDepth && name == "photos") {
            inPhotos_ = true;
        }
        if (inPhotos_) {
            photo_.addData(name.toUtf8());
        }
    }

    void characters(QStringView characters) {
        if (inPhotos_) {
            photo_.addData(characters.toUtf8());
        } else {
            text_ += characters;
        }
    }

    void end(const QString& name) {
        if (inPhotos_) {
            endInPhotos();
        } else if (depth_ > kCarDepth) {
            field(name);
        } else if (depth_ == kCarDepth && name == "car") {
            vehicle_.rest = digestOf(rest_);
            vehicles_[key_] = std::move(vehicle_);
        }
        --depth_;
    }

    void endInPhotos() {
        if (depth_ == kFieldDepth) {
            inPhotos_ = false;
        } else if (depth_ == kFieldDepth + 1) {
            vehicle_.photos.push_back(digestOf(photo_));
        }
    }

    void field(const QString& name) {
        const std::string value = fromQString(text_);
        if (name == "id") {
            key_ = value;
        } else if (name == "price_base") {
            vehicle_.price = value;
        } else {
            if (name == "manufacturer" || name == "model") {
                vehicle_.title += (vehicle_.title.empty() ? "" : " ") + value;
            }
            rest_.addData(name.toUtf8() + '=' + text_.toUtf8() + '\n');
        }
    }

    [[noreturn]] void fail(const std::string& problem) {
        throw Error(text("Soubor inzerce nelze přečíst (řádek ") +
                    std::to_string(xml_.lineNumber()) + "): " + problem);
    }

    QXmlStreamReader xml_;
    QCryptographicHash photo_{QCryptographicHash::Md5};
    QCryptographicHash rest_{QCryptographicHash::Md5};
    FeedVehicles vehicles_;
    FeedVehicle vehicle_;
    std::string key_;
    QString text_;
    int depth_ = 0;
    bool inPhotos_ = false;
    bool done_ = false;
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
