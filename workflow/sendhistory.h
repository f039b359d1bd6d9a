#pragma once

// The send history in the export data directory's folder Historie: the archive of every send
// that the server stored, named by its time (the 30 newest are kept), and one line per send in
// historie.csv (UTF-8 with a byte-order mark, ";" between the fields, as Czech spreadsheets
// open it; never cut). The preview compares the next feed with the newest archive.

#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kobrenta {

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

    // Appends the record, and keeps `archive` (when given) under the record's time; then
    // deletes the archives beyond the newest 30. Throws Error when the history cannot be
    // written; the send that calls it goes on regardless.
    void record(const SendRecord& record, const std::filesystem::path* archive);

    // The newest kept archive: the feed last stored on the server.
    std::optional<std::filesystem::path> newestArchive() const;

    // The CSV's lines after the header, the newest first, at most `count` (UTF-8).
    std::vector<std::string> newestLines(std::size_t count) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::vector<std::filesystem::path> archives() const;
    void appendLine(const SendRecord& record);
    void keepArchive(const SendRecord& record, const std::filesystem::path& archive);
    void dropOldArchives();

    std::filesystem::path folder_;
};

// The word of a result as the CSV and the table show it (UTF-8).
std::string resultWord(SendResult result);

} // namespace kobrenta
