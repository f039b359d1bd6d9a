#pragma once

// The send history in the export data directory's folder Historie: the archive of every send
// that the server stored, named by its time (the 30 newest are kept), and one line per send in
// historie.csv (UTF-8 with a byte-order mark, ";" between the fields, as Czech spreadsheets
// open it; never cut). The preview compares the next feed with the newest archive.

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

enum class SendResult { Stored, Imported, ImportNotConfirmed, Failed };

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

class SendHistory {
public:
    static constexpr std::size_t kArchivesKept = 30;

    // `exportDataDir` ends in "/" (windows-1250).
    explicit SendHistory(const std::string& exportDataDir);

    // Keeps a copy of the archive stored by the send of `time`, then deletes the archives
    // beyond the newest 30. Throws Error when the history cannot be written, as addLine does;
    // the send that calls them goes on regardless.
    void keepArchive(const QDateTime& time, const std::filesystem::path& archive);
    // Appends the line of a send.
    void addLine(const SendRecord& record);

    // The newest kept archive: the feed last stored on the server.
    std::optional<std::filesystem::path> newestArchive() const;

    // The CSV's lines after the header, the newest first, at most `count` (UTF-8).
    std::vector<std::string> newestLines(std::size_t count) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::vector<std::filesystem::path> archives() const;
    void makeFolder();
    void dropOldArchives();

    std::filesystem::path folder_;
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
    void stored(const std::filesystem::path& archive);
    void failed();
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
