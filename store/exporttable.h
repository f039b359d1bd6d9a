#pragma once

// The export table dLumo in the SQLite file dLumo.db: the program's own store of the
// vehicles it advertises, kept from run to run. This class owns the one connection to the
// file, sets up and checks the schema, and reads and writes whole rows; the program reaches
// the rows through the vehicle query (VehicleQuery), which keeps a cursor over them.
//
// The columns hold UTF-8 so that the file reads with standard tools; rows enter and leave as
// ExportRecord in windows-1250. A blank text is stored as NULL. Every engine error (a file
// that is no database, a lock held by another program, a full disk) is thrown as Error.

#include "store/exportrecord.h"
#include "store/sqlite.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kobrenta {

// Told when the rows changed beneath a cursor in bulk: the table was created anew, or a
// transaction was rolled back.
class ExportTableListener {
public:
    virtual ~ExportTableListener() = default;
    virtual void tableReset() noexcept = 0;
};

// The fields of a row that are the dealer's own decisions: the mark, the photos with their
// show flags and the number of photos to send, which a load keeps for a vehicle it knows,
// then from kStockFlagsFrom on the four flags of the main window, which a load replaces with
// the stock's values.
inline constexpr std::array<FieldId, 18> kRememberedFields = {
    field::OZNACENO,  field::FOTO1,     field::FOTO2,     field::FOTO3,       field::FOTO4,
    field::FOTO5,     field::FOTO6,     field::ZOB_FOTO1, field::ZOB_FOTO2,   field::ZOB_FOTO3,
    field::ZOB_FOTO4, field::ZOB_FOTO5, field::ZOB_FOTO6, field::ODESLI_FOTO, field::PRV_MAJITEL,
    field::SERVIS_KN, field::LPG,       field::METALIZA,
};
inline constexpr std::size_t kStockFlagsFrom = 14;
static_assert(kRememberedFields[kStockFlagsFrom] == field::PRV_MAJITEL);

class ExportTable {
public:
    static constexpr std::string_view kFileName = "dLumo.db";
    // The schema version kept in PRAGMA user_version.
    // The schema version kept in PRAGMA user_version: 2 added the remembered decisions.
    static constexpr int kSchemaVersion = 2;
    // How long a statement waits for another program (a second copy of this one, the
    // dealer's program starting it twice) to finish its writing before it gives up.
    static constexpr std::chrono::milliseconds kBusyTimeout{30'000};

    // Opens dLumo.db in `directory`. A missing file, or a database without the table, gets
    // the empty table; an older schema is brought up to date. Throws Error when the file is
    // no SQLite database, is locked or read-only, holds a table dLumo of another shape, or
    // comes from a newer program.
    explicit ExportTable(const std::filesystem::path& directory,
                         std::chrono::milliseconds busyTimeout = kBusyTimeout);

    static std::filesystem::path fileIn(const std::filesystem::path& directory);
    const std::filesystem::path& file() const { return db_.file(); }

    // Replaces the table with an empty one (its rows are lost; PORADI starts again at 1).
    void create();

    // Whole rows, in PORADI order where there are several.
    std::vector<std::int64_t> rowKeys();
    void forEachRecord(const std::function<void(const ExportRecord&)>& visit);
    std::optional<ExportRecord> read(std::int64_t poradi);
    // PORADI, ALIAS and CJ of every row, without the rest, handed to `visit` one by one;
    // `visit` must leave the table alone.
    struct RowKey {
        std::int64_t poradi = 0;
        std::string alias;
        std::string cj;
    };
    void forEachRowKey(const std::function<void(const RowKey&)>& visit);
    // The first row, in PORADI order, whose CJ is exactly `cj` (windows-1250) and whose
    // PORADI `accept` takes; found through the index on CJ.
    std::optional<ExportRecord> findCj(std::string_view cj,
                                       const std::function<bool(std::int64_t)>& accept);
    // Appends the record as a new row and returns the PORADI the table gave it.
    std::int64_t insert(const ExportRecord& record);
    // Appends the record as a row with its own PORADI (a row taken over from another table;
    // 0 lets the table number it); later appends continue after the highest.
    void insertAsIs(const ExportRecord& record);
    // Writes every field of the record to its row (found by its PORADI).
    void update(const ExportRecord& record);
    void remove(std::int64_t poradi);

    // What the dealer decided for vehicles that left the stock (kRememberedFields), kept
    // beside the table by the vehicle's ALIAS and CJ so that a vehicle coming back gets them
    // again. remember() replaces an older memory of the same vehicle; recall() gives the
    // remembered fields with CJ, or nothing.
    void remember(const ExportRecord& row);
    std::optional<ExportRecord> recall(std::string_view alias, std::string_view cj);
    void forget(std::string_view alias, std::string_view cj);
    // Drops the memories saved more than `days` days ago.
    void forgetOlderThan(int days);
    std::int64_t rememberedCount();

    void addListener(ExportTableListener* listener);
    void removeListener(ExportTableListener* listener);

private:
    friend class Transaction;

    int schemaVersion();
    int checkedSchemaVersion();
    void createSchema();
    void createMemorySchema();
    void upgradeSchema(int fromVersion);
    void checkColumns();
    void begin();
    void commit();
    void rollback() noexcept;
    void notifyReset() noexcept;

    sqlite::Connection db_;
    std::vector<ExportTableListener*> listeners_;
};

// One transaction on the export table: begun at construction (taking the write lock at
// once), rolled back at destruction unless committed. Cursors over the table re-read their
// rows after a rollback.
class Transaction {
public:
    explicit Transaction(ExportTable& table);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    ExportTable& table_;
    bool open_ = true;
};

} // namespace kobrenta
