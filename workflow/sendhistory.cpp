#include "workflow/sendhistory.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/feedback.h"
#include "base/paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace kobrenta {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCsvName = "historie.csv";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kHeader = "Čas;Vozidel;Fotografií odkazem;Fotografií vloženo;"
                                "Velikost archivu (B);Doba přenosu (s);Výsledek;Stav HTTP";

[[noreturn]] void historyError(const fs::path& path, int error) {
    throw systemError(cp1250::fromUtf8("Historii odesílání nelze zapsat do ") + shownPath(path),
                      error);
}

std::string csvLine(const SendRecord& record) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", record.uploadSeconds);
    std::replace(seconds, seconds + sizeof seconds, '.', ','); // the Czech decimal comma
    return record.time.toString("yyyy-MM-dd HH:mm:ss").toStdString() + ";" +
           std::to_string(record.vehicles) + ";" + std::to_string(record.photosReferenced) + ";" +
           std::to_string(record.photosEmbedded) + ";" + std::to_string(record.archiveBytes) + ";" +
           seconds + ";" + resultWord(record.result) + ";" +
           (record.httpStatus ? std::to_string(record.httpStatus) : "");
}

} // namespace

std::string resultWord(SendResult result) {
    switch (result) {
    case SendResult::Stored:
        return "uloženo";
    case SendResult::Imported:
        return "importováno";
    case SendResult::ImportNotConfirmed:
        return "import nepotvrzen";
    case SendResult::Failed:
        break;
    }
    return "selhalo";
}

namespace {

// Widths of the table's columns: time, vehicles, referenced, embedded, archive, seconds.
constexpr std::array<std::size_t, 6> kColumnWidths = {19, 8, 8, 8, 12, 11};

// Pads UTF-8 text to `width` characters (letters with diacritics are two bytes, one column).
std::string padded(const std::string& text, std::size_t width) {
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    return text + std::string(width > characters ? width - characters : 0, ' ') + " ";
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string tableRow(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        row += i < kColumnWidths.size() ? padded(fields[i], kColumnWidths[i]) : fields[i] + " ";
    }
    row.pop_back();
    return row;
}

} // namespace

std::string historyTableHeader() {
    return tableRow(
        {"Čas", "Vozidel", "Odkazem", "Vloženo", "Archiv (B)", "Přenos (s)", "Výsledek", "HTTP"});
}

std::string historyTableRow(const std::string& csvLine) {
    return tableRow(splitFields(csvLine));
}

SendHistory::SendHistory(const std::string& exportDataDir)
    : folder_(fsPath(exportDataDir + "Historie")) {}

void SendHistory::makeFolder() {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        historyError(folder_, error.value());
    }
}

void SendHistory::addLine(const SendRecord& record) {
    makeFolder();
    const fs::path csv = folder_ / kCsvName;
    const bool fresh = !fs::exists(csv);
    std::ofstream out(csv, std::ios::binary | std::ios::app);
    if (fresh) {
        out << kByteOrderMark << kHeader << "\r\n";
    }
    out << csvLine(record) << "\r\n";
    out.flush();
    if (!out) {
        historyError(csv, errno);
    }
}

void SendHistory::keepArchive(const QDateTime& time, const fs::path& archive) {
    makeFolder();
    const fs::path kept = folder_ / (time.toString("yyyy-MM-dd_HH-mm-ss").toStdString() + ".zip");
    std::error_code error;
    fs::copy_file(archive, kept, fs::copy_options::overwrite_existing, error);
    if (error) {
        historyError(kept, error.value());
    }
    dropOldArchives();
}

std::vector<fs::path> SendHistory::archives() const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (entry.path().extension() == ".zip" && entry.is_regular_file()) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end()); // the names are times: oldest first
    return found;
}

void SendHistory::dropOldArchives() {
    const std::vector<fs::path> kept = archives();
    for (std::size_t i = 0; i + kArchivesKept < kept.size(); ++i) {
        std::error_code ignored;
        fs::remove(kept[i], ignored);
    }
}

std::optional<fs::path> SendHistory::newestArchive() const {
    const std::vector<fs::path> kept = archives();
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept.back();
}

std::vector<std::string> SendHistory::newestLines(std::size_t count) const {
    std::ifstream in(folder_ / kCsvName, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    for (bool header = true; std::getline(in, line); header = false) {
        if (!header && !line.empty()) {
            lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
        }
    }
    std::reverse(lines.begin(), lines.end());
    lines.resize(std::min(count, lines.size()));
    return lines;
}

SendJournal::SendJournal(Feedback& feedback)
    : feedback_(feedback) {}

SendJournal::~SendJournal() {
    if (pending_) {
        finish(SendResult::Stored);
    }
}

void SendJournal::uploadBegins(const std::string& exportDataDir, const FeedCounts& counts) {
    if (pending_) {
        finish(SendResult::Stored); // the previous send's answer never came
    }
    history_.emplace(exportDataDir);
    pending_ = SendRecord{QDateTime::currentDateTime(), counts.vehicles, counts.photosReferenced,
                          counts.photosEmbedded};
}

void SendJournal::stored(const fs::path& archive) {
    if (!pending_) {
        return;
    }
    pending_->uploadSeconds =
        static_cast<double>(pending_->time.msecsTo(QDateTime::currentDateTime())) / 1000;
    std::error_code ignored;
    pending_->archiveBytes = static_cast<std::int64_t>(fs::file_size(archive, ignored));
    write([&] { history_->keepArchive(pending_->time, archive); });
}

void SendJournal::failed() {
    if (pending_) {
        finish(SendResult::Failed);
    }
}

void SendJournal::importAnswered(const ImportAnswer& answer) {
    if (pending_) {
        pending_->httpStatus = answer.httpStatus;
        finish(importConfirmed(answer) ? SendResult::Imported : SendResult::ImportNotConfirmed);
    }
}

void SendJournal::finish(SendResult result) {
    pending_->result = result;
    write([&] { history_->addLine(*pending_); });
    pending_.reset();
}

void SendJournal::write(const std::function<void()>& action) noexcept {
    try {
        action();
    } catch (const Error& error) {
        if (!warned_) {
            warned_ = true;
            feedback_.warn(cp1250::fromUtf8("Varování ..."), error.what());
        }
    } catch (...) {
        // Writing the history never ends a send; the warning above says what failed.
    }
}

} // namespace kobrenta
