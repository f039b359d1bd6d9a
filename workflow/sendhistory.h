#pragma once

// The send history: the archive of every send that the server stored, kept in the export
// data directory's folder Historie (the 30 newest), and one line per send in
// Historie/historie.csv (UTF-8 with a byte-order mark, ";" between the fields, as Czech
// spreadsheets open it; never cut). The preview compares the next feed with the newest
// archive.
//
// Historie may be shared with files that are not the program's own (a dealer's backups, or
// Historie a link to his backup folder), and its files may be cut by a kill or a full disk.
// So the history goes by its own record, never by the names in the folder: the index
// Historie.idx beside the folder lists each stored send (its time, its vehicle count, its
// archive's name and size), the newest last. Only archives listed there, of the listed size,
// are compared with or deleted. The index lies outside the folder so that the count of the
// last stored send outlives a deleted or missing Historie, and the guard with it. Beside each
// archive lies the record of its feed (feedrecord.h; "2026-03-01_10-00-00.rec" beside
// "2026-03-01_10-00-00.zip"), where the feed had one: the preview reads it instead of the
// archive.

#include "workflow/feedchanges.h"
#include "workflow/importcall.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kobrenta {

class Feedback;

enum class SendResult { Stored, Imported, ImportNotConfirmed, Failed, Stopped };

struct SendRecord {
    QDateTime time;
    std::size_t vehicles = 0;
    std::size_t photosReferenced = 0;
    std::size_t photosEmbedded = 0;
    std::int64_t archiveBytes = 0;
    double uploadSeconds = 0;
    SendResult result = SendResult::Failed;
    int httpStatus = 0; // of the import answer; 0 when there was none
};

// One stored send as the index records it.
struct KeptSend {
    std::string time; // "yyyy-MM-dd HH:mm:ss"
    std::size_t vehicles = 0;
    std::string archive; // its file name in Historie; "" when it could not be kept
    std::int64_t bytes = 0;
};

class SendHistory {
public:
    static constexpr std::size_t kArchivesKept = 30;

    // `exportDataDir` ends in "/" (windows-1250).
    explicit SendHistory(const std::string& exportDataDir);

    // Records the stored send of `record` (its time and vehicle count) and keeps a copy of
    // its archive under a name of its time that no file holds yet, with the record of `feed`
    // (the feed packed in it) beside it when the feed has a sound one; then forgets the sends
    // beyond the newest 30 and deletes their archives and records. Throws Error when the history
    // cannot be written, as addLine does; the send that calls them goes on regardless. A send whose
    // archive cannot be copied is still recorded, without it, before the error.
    void keepArchive(const SendRecord& record, const std::filesystem::path& archive,
                     const std::optional<std::filesystem::path>& feed = std::nullopt);
    // Appends the line of a send.
    void addLine(const SendRecord& record);

    // What the history knows of the feed last stored on the server.
    StoredFeeds storedFeeds() const;
    // The newest archive of the history's own: the feed last stored on the server.
    std::optional<std::filesystem::path> newestArchive() const;

    // The CSV's lines after the header, the newest first, at most `count` (UTF-8).
    std::vector<std::string> newestLines(std::size_t count) const;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& index() const { return index_; }

private:
    // The index's sends, the newest last, and what is wrong with it ("" when nothing).
    struct Index {
        std::vector<KeptSend> sends;
        std::string damage;
    };
    Index readIndex() const;
    StoredFeeds storedIn(const std::vector<KeptSend>& kept) const;
    void writeIndex(const std::vector<KeptSend>& kept);
    std::string copyArchive(const QDateTime& time, const std::filesystem::path& archive);
    void keepRecord(const std::string& archive, const std::optional<std::filesystem::path>& feed);
    bool isOwn(const KeptSend& send) const;
    void forget(std::vector<KeptSend>& kept);
    void removeLeftovers() const;
    std::optional<std::size_t> lastCountInCsv() const;
    void makeFolder();

    std::filesystem::path folder_;
    std::filesystem::path index_;
};

// The word of a result as the CSV and the table show it (UTF-8).
std::string resultWord(SendResult result);

// The header and one row of the history as a table of aligned columns (UTF-8), from a line
// of the CSV.
std::string historyTableHeader();
std::string historyTableRow(const std::string& csvLine);

// The history of the sends of one run, kept as the send goes: the archive as soon as the
// server has stored it, the line once the send's result is known. A history that cannot be
// written is told once, as a warning, and never fails a send.
class SendJournal {
public:
    explicit SendJournal(Feedback& feedback);
    // A stored send whose import answer never came (the window closed first) gets its line.
    ~SendJournal();
    SendJournal(const SendJournal&) = delete;
    SendJournal& operator=(const SendJournal&) = delete;

    // A send begins its upload from `exportDataDir` with a feed of `counts`.
    void uploadBegins(const std::string& exportDataDir, const FeedCounts& counts);
    // The server stored `archive`, packed from `feed`.
    void stored(const std::filesystem::path& archive, const std::filesystem::path& feed);
    void failed();
    // The user stopped the send (STOP, or Cancel while packing).
    void stopped();
    void importAnswered(const ImportAnswer& answer);

private:
    void write(const std::function<void()>& action) noexcept;
    void finish(SendResult result);

    Feedback& feedback_;
    std::optional<SendHistory> history_;
    std::optional<SendRecord> pending_;
    bool warned_ = false;
};

} // namespace kobrenta
