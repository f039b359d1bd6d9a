/*
 * Keeps the send history in the export data folder. It holds a CSV log with one line per finished
 * send, a Historie folder with copies of the newest archives and their feed records, and an index
 * file listing the kept sends. SendJournal is what the send drives: uploadBegins opens a pending
 * record, and stored copies the archive in through keepArchive. One of failed, stopped or
 * importAnswered then closes the record with a CSV line; the next uploadBegins or the destructor
 * closes it as Stored instead. storedFeeds reads the index back newest first for the preview,
 * falling back to the last stored count in the CSV. Write failures are warned once and never
 * thrown out of the journal.
 */
#include "workflow/sendhistory.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/error.h"
#include "base/feedback.h"
#include "base/newfile.h"
#include "base/paths.h"
#include "base/textfile.h"
#include "feed/feedrecord.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace kobrenta {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCsvName = "historie.csv";
// Written only in front of the header of a new CSV. The header and result words here go out as
// UTF-8 literals, while messages go through text into windows-1250.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kHeader = "Čas;Vozidel;Fotografií odkazem;Fotografií vloženo;"
                                "Velikost archivu (B);Doba přenosu (s);Výsledek;Stav HTTP";

std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

[[noreturn]] void historyError(const fs::path& path, int error) {
    throw systemError(cp1250::fromUtf8("Historii odesílání nelze zapsat do ") + shownPath(path),
                      error);
}

std::string csvLine(const SendRecord& record) {
    char seconds[32];
    // Seconds are rounded to one decimal and the point becomes a comma, so 12.34 becomes "12,3".
    std::snprintf(seconds, sizeof seconds, "%.1f", record.uploadSeconds);
    std::replace(seconds, seconds + sizeof seconds, '.', ','); // the Czech decimal comma
    return record.time.toString("yyyy-MM-dd HH:mm:ss").toStdString() + ";" +
           std::to_string(record.vehicles) + ";" + std::to_string(record.photosReferenced) + ";" +
           std::to_string(record.photosEmbedded) + ";" + std::to_string(record.archiveBytes) + ";" +
           seconds + ";" + resultWord(record.result) + ";" +
           (record.httpStatus ? std::to_string(record.httpStatus) : "");
}

} // namespace

// Failed, and any value outside the enum, falls through to "selhalo".
std::string resultWord(SendResult result) {
    switch (result) {
    case SendResult::Stored:
        return "uloženo";
    case SendResult::Imported:
        return "importováno";
    case SendResult::ImportNotConfirmed:
        return "import nepotvrzen";
    case SendResult::Stopped:
        return "zastaveno";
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
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "Čas" is four bytes but
    // counts three characters, so padding it to 19 adds 16 spaces plus the separator.
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    // Longer text is not cut. One separating space always follows.
    return text + std::string(width > characters ? width - characters : 0, ' ') + " ";
}

std::vector<std::string> splitFields(const std::string& line) {
    // Starts with one empty field, so "" yields one empty field and "a;;b" yields three.
    // Semicolons are never quoted.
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
        // The result and HTTP columns, beyond the sixth, are left unpadded. The row is never
        // empty, so pop_back only drops the trailing separator.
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

namespace {

// The names the history gives its archives: the time of the send, "_2", "_3" ... for a
// second send within the same second, ".zip".
constexpr std::string_view kTimeMask = "9999-99-99_99-99-99";

// An empty string is not all digits, so an empty count or a bare "_" suffix is refused.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A count or a size as the history writes it: digits that fit in 64 bits.
bool isNumber(std::string_view text) {
    // Eighteen digits stay below 2^63, so stoull and stoll in indexEntry cannot overflow.
    return allDigits(text) && text.size() <= 18;
}

bool isArchiveName(std::string_view name) {
    // The name must have the 19 mask characters, an optional suffix and ".zip", so at least 23
    // characters.
    if (name.size() < kTimeMask.size() + 4 || !name.ends_with(".zip")) {
        return false;
    }
    for (std::size_t i = 0; i < kTimeMask.size(); ++i) {
        // Each '9' in the mask needs a digit, and every other mask character must match exactly.
        if (kTimeMask[i] == '9' ? !allDigits(name.substr(i, 1)) : name[i] != kTimeMask[i]) {
            return false;
        }
    }
    const std::string_view suffix =
        name.substr(kTimeMask.size(), name.size() - 4 - kTimeMask.size());
    // The suffix between the time and ".zip" is empty or "_" followed by digits.
    return suffix.empty() || (suffix[0] == '_' && allDigits(suffix.substr(1)));
}

// Attempt 0 gives the plain name and attempt 1 gives "_2", which is the first suffix isArchiveName
// accepts.
std::string archiveName(const QDateTime& time, unsigned attempt) {
    return time.toString("yyyy-MM-dd_HH-mm-ss").toStdString() +
           (attempt ? "_" + std::to_string(attempt + 1) : "") + ".zip";
}

std::string indexLine(const KeptSend& send) {
    return send.time + ";" + std::to_string(send.vehicles) + ";" + send.archive + ";" +
           std::to_string(send.bytes);
}

std::optional<KeptSend> indexEntry(const std::string& line) {
    const std::vector<std::string> fields = splitFields(line);
    // A line is accepted only as four fields: a 19-character time, a vehicle count, an archive
    // name that is empty (the copy failed) or history-shaped, and a size.
    if (fields.size() != 4 || fields[0].size() != 19 || !isNumber(fields[1]) ||
        !isNumber(fields[3]) || (!fields[2].empty() && !isArchiveName(fields[2]))) {
        return std::nullopt;
    }
    return KeptSend{fields[0], std::stoull(fields[1]), fields[2], std::stoll(fields[3])};
}

// Only results after which the archive reached the server count as stored.
bool isStoredWord(const std::string& word) {
    return word == resultWord(SendResult::Stored) || word == resultWord(SendResult::Imported) ||
           word == resultWord(SendResult::ImportNotConfirmed);
}

} // namespace

SendHistory::SendHistory(const std::string& exportDataDir)
    : folder_(fsPath(exportDataDir + "Historie"))
    , index_(fsPath(exportDataDir + "Historie.idx")) {}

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
    // Checked before opening, since opening in append mode creates the file.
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

SendHistory::Index SendHistory::readIndex() const {
    Index index;
    const std::optional<TextLines> lines = readTextFile(index_);
    // With no lines the index is empty and undamaged.
    for (std::size_t number = 1; lines && number <= lines->count(); ++number) {
        const std::string& line = lines->line(number);
        if (const std::optional<KeptSend> send = indexEntry(line)) {
            index.sends.push_back(*send);
        } else if (!line.empty() && index.damage.empty()) {
            index.damage = text("Záznam historie odesílání ") + shownPath(index_) +
                           text(" je poškozen (řádek ") + std::to_string(number) + ").";
        }
    }
    return index;
}

void SendHistory::writeIndex(const std::vector<KeptSend>& kept) {
    std::vector<std::string> lines;
    lines.reserve(kept.size());
    for (const KeptSend& send : kept) {
        lines.push_back(indexLine(send));
    }
    writeTextFile(index_, lines);
}

void SendHistory::keepArchive(const SendRecord& record, const fs::path& archive,
                              const std::optional<fs::path>& feed) {
    try {
        // A damaged index is written anew with the sends it still names.
        std::vector<KeptSend> kept = readIndex().sends;
        // The send starts with no archive and size 0, which is what the index keeps if the copy
        // fails.
        KeptSend send{record.time.toString("yyyy-MM-dd HH:mm:ss").toStdString(), record.vehicles,
                      "", 0};
        std::optional<Error> notCopied;
        try {
            send.archive = copyArchive(record.time, archive);
            send.bytes = static_cast<std::int64_t>(fs::file_size(folder_ / send.archive));
            keepRecord(send.archive, feed);
        } catch (const Error& error) {
            notCopied = error; // the send is recorded all the same: its count guards the next
        }
        kept.push_back(send);
        // The send is appended, the list trimmed and the index rewritten before any copy error is
        // rethrown.
        forget(kept);
        writeIndex(kept);
        if (notCopied) {
            throw *notCopied;
        }
    } catch (const Error& error) {
        // Every error, whether from the index, the copy or the record, surfaces with this one
        // prefix.
        throw Error(text("Historii odesílání nelze zapsat: ") + error.what());
    }
}

std::string SendHistory::copyArchive(const QDateTime& time, const fs::path& archive) {
    makeFolder();
    // Temporaries of a killed run are cleared before each copy, so they do not pile up.
    removeLeftovers();
    // copyToNewFile asks for names by attempt. The returned file name is what the index stores.
    return copyToNewFile(archive, folder_,
                         [&](unsigned attempt) { return archiveName(time, attempt); })
        .filename()
        .string();
}

// The record goes beside its archive, or no file of a record's name is left there: one of
// an earlier run must never pass for this archive's. A record is only a shortcut, so one
// that cannot be written is left out, and the preview reads the archive.
void SendHistory::keepRecord(const std::string& archive, const std::optional<fs::path>& feed) {
    const fs::path file = recordPathOf(folder_ / archive);
    try {
        // No feed, a feed without a record, or a failed write all fall through to the removal
        // below.
        if (const std::optional<FeedRecord> record = feed ? recordOfFeed(*feed) : std::nullopt) {
            writeFeedRecord(file, *record);
            return;
        }
    } catch (const Error&) {
        // removed below
    }
    std::error_code ignored;
    fs::remove(file, ignored);
}

// An archive the history wrote is still there as it was written: a file of another size
// under its name is somebody else's.
bool SendHistory::isOwn(const KeptSend& send) const {
    std::error_code error;
    const fs::path file = folder_ / send.archive;
    // symlink_status means a symlink at the name never counts as our own archive. A failed
    // file_size yields -1, which matches no stored size.
    return !send.archive.empty() && fs::is_regular_file(fs::symlink_status(file, error)) &&
           static_cast<std::int64_t>(fs::file_size(file, error)) == send.bytes;
}

// Forgets the sends beyond the newest 30, deleting their archives where they are still ours.
void SendHistory::forget(std::vector<KeptSend>& kept) {
    // keepArchive appends, so the oldest send is at the front and is erased first until
    // kArchivesKept remain.
    while (kept.size() > kArchivesKept) {
        std::error_code ignored;
        if (isOwn(kept.front())) {
            fs::remove(folder_ / kept.front().archive, ignored);
        }
        const fs::path record = recordPathOf(folder_ / kept.front().archive);
        // The record is removed only when it still reads as a feed record. An entry without an
        // archive names no record.
        if (!kept.front().archive.empty() && readFeedRecord(record)) {
            fs::remove(record, ignored);
        }
        kept.erase(kept.begin());
    }
}

// Temporary files that a killed run left: of copies, named by copyToNewFile after an archive
// name of ours, and of records, named by writeFile after a record's; so nobody else's.
void SendHistory::removeLeftovers() const {
    std::error_code error;
    // With an error code, a missing or unreadable folder yields an empty loop.
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        const std::size_t zip = name.find(".zip.tmp");
        const std::size_t record = name.find(".rec.tmp");
        // Matches "." + archive name + ".tmp" + digits: substr(1, zip + 3) takes the archive name
        // through ".zip", and the tail after ".zip.tmp" must be digits.
        const bool copy = zip != std::string::npos && name.starts_with('.') &&
                          isArchiveName(name.substr(1, zip + 3)) &&
                          allDigits(std::string_view(name).substr(zip + 8));
        // A record temporary carries an archive name's stem and is removed only when
        // isAbandonedTemporary agrees.
        const bool recordWrite = record != std::string::npos &&
                                 isArchiveName(name.substr(0, record) + ".zip") &&
                                 isAbandonedTemporary(entry.path());
        if (copy || recordWrite) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

StoredFeeds SendHistory::storedFeeds() const {
    StoredFeeds stored;
    try {
        const Index index = readIndex();
        // An intact index with at least one send answers alone. Otherwise its damage text becomes
        // the reason, and the count comes from the CSV.
        if (index.damage.empty() && !index.sends.empty()) {
            return storedIn(index.sends);
        }
        stored.unknown = index.damage;
    } catch (const Error& error) {
        stored.unknown = error.what();
    }
    // No send recorded in the index: the history of an earlier version, whose lines still
    // give the count.
    try {
        stored.lastCount = lastCountInCsv();
    } catch (const Error& error) {
        // The first reason is kept, so index damage outranks a CSV error.
        stored.unknown = stored.unknown.empty() ? error.what() : stored.unknown;
    }
    return stored;
}

StoredFeeds SendHistory::storedIn(const std::vector<KeptSend>& kept) const {
    StoredFeeds stored;
    // Newest first, skipping sends whose archive copy failed.
    for (auto send = kept.rbegin(); send != kept.rend(); ++send) {
        if (!send->archive.empty()) {
            const fs::path archive = folder_ / send->archive;
            stored.archives.push_back(
                {archive, send->bytes, recordPathOf(archive), send->vehicles});
        }
    }
    // The last count is the newest send's, even without an archive; storedFeeds calls this only
    // with at least one send.
    stored.lastCount = kept.back().vehicles;
    return stored;
}

std::optional<fs::path> SendHistory::newestArchive() const {
    const StoredFeeds stored = storedFeeds();
    if (stored.archives.empty()) {
        return std::nullopt;
    }
    return stored.archives.front().file;
}

std::optional<std::size_t> SendHistory::lastCountInCsv() const {
    const std::optional<TextLines> lines = readTextFile(folder_ / kCsvName);
    for (std::size_t number = lines ? lines->count() : 0; number > 1; --number) {
        const std::vector<std::string> fields = splitFields(lines->line(number));
        if (fields.size() >= 7 && isStoredWord(fields[6]) && isNumber(fields[1])) {
            return std::stoull(fields[1]);
        }
    }
    return std::nullopt;
}

std::vector<std::string> SendHistory::newestLines(std::size_t count) const {
    std::ifstream in(folder_ / kCsvName, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    // The first line is the header and is skipped along with empty lines, and CRLF endings are
    // trimmed. The list is then reversed to newest first and cut to count.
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
    // A send whose import answer never came is recorded as Stored when the journal goes.
    if (pending_) {
        finish(SendResult::Stored);
    }
}

void SendJournal::uploadBegins(const std::string& exportDataDir, const FeedCounts& counts) {
    if (pending_) {
        finish(SendResult::Stored); // the previous send's answer never came
    }
    // A fresh SendHistory for each upload, so each send uses the export folder of its own
    // settings.
    history_.emplace(exportDataDir);
    pending_ = SendRecord{QDateTime::currentDateTime(), counts.vehicles, counts.photosReferenced,
                          counts.photosEmbedded};
}

void SendJournal::stored(const fs::path& archive, const fs::path& feed) {
    // Without uploadBegins there is no pending record, and nothing is kept.
    if (!pending_) {
        return;
    }
    // Measured from uploadBegins, so the time includes copying and packing as well as the
    // transfer.
    pending_->uploadSeconds =
        static_cast<double>(pending_->time.msecsTo(QDateTime::currentDateTime())) / 1000;
    std::error_code ignored;
    // A failed size read leaves -1.
    pending_->archiveBytes = static_cast<std::int64_t>(fs::file_size(archive, ignored));
    // The record stays pending; its CSV line comes later, from finish.
    write([&] { history_->keepArchive(*pending_, archive, feed); });
}

void SendJournal::failed() {
    if (pending_) {
        finish(SendResult::Failed);
    }
}

void SendJournal::stopped() {
    if (pending_) {
        finish(SendResult::Stopped);
    }
}

void SendJournal::importAnswered(const ImportAnswer& answer) {
    if (pending_) {
        pending_->httpStatus = answer.httpStatus;
        finish(importConfirmed(answer) ? SendResult::Imported : SendResult::ImportNotConfirmed);
    }
}

void SendJournal::finish(SendResult result) {
    // Callers check pending_ first. The record is reset even when writing failed, so each send is
    // finished once.
    pending_->result = result;
    write([&] { history_->addLine(*pending_); });
    pending_.reset();
}

// Only the first Error of this journal is shown. Later ones and any other exception are swallowed,
// so a broken history does not warn on every send.
void SendJournal::write(const std::function<void()>& action) noexcept {
    try {
        action();
    } catch (const Error& error) {
        if (!warned_) {
            warned_ = true;
            feedback_.warn(warningTitle(), error.what());
        }
    } catch (...) {
        // Writing the history never ends a send; the warning above says what failed.
    }
}

} // namespace kobrenta
