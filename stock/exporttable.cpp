/*
 * Keeps the export records in an SQLite file, in one table dLumo whose columns are generated from
 * exportFields in the same order. The constructor reads the schema version from user_version and
 * refuses a newer file. For an older file it upgrades the schema inside a transaction, and in
 * every other case it checks the column names, so later statements can bind and read columns by
 * field index. Records are windows-1250 in memory and UTF-8 in the database, and blanks are stored
 * as NULL. Transaction wraps begin, commit and rollback; rollback and create tell listeners
 * through tableReset.
 */
#include "stock/exporttable.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <algorithm>

namespace kobrenta {
namespace {

constexpr const char* kCreateIndexSql = "CREATE INDEX IF NOT EXISTS dLumo_CJ ON dLumo (CJ)";

// The width in TEXT(n) is only declared and SQLite does not enforce it, which is why ExportRecord
// cuts texts itself. Logical fields are INTEGER holding 1, 0 or NULL.
std::string columnType(const ExportField& field) {
    switch (field.kind) {
    case FieldKind::AutoNumber:
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case FieldKind::Text:
        return "TEXT(" + std::to_string(field.width) + ")";
    case FieldKind::Memo:
        return "TEXT";
    case FieldKind::Logical:
        break;
    }
    return "INTEGER";
}

// Each column is appended with a trailing ", " and the last two characters are then cut, giving
// "CREATE TABLE IF NOT EXISTS dLumo (PORADI INTEGER PRIMARY KEY AUTOINCREMENT, CJ TEXT(20), ...
// REZERVA10 TEXT(100))".
std::string createTableSql() {
    std::string sql = "CREATE TABLE IF NOT EXISTS dLumo (";
    for (const ExportField& field : exportFields()) {
        sql += std::string(field.name) + " " + columnType(field) + ", ";
    }
    sql.resize(sql.size() - 2);
    return sql + ")";
}

// The columns that the program writes: all but PORADI, bound as ?1 to ?59 in table order.
std::string columnList() {
    std::string list;
    for (const ExportField& field : exportFields().subspan(1)) {
        list += std::string(field.name) + ", ";
    }
    list.resize(list.size() - 2);
    return list;
}

// Parameter ?i is field i, so bindRecord can bind by index.
const std::string& insertSql() {
    static const std::string sql = [] {
        std::string values;
        for (std::size_t i = 1; i < kExportFieldCount; ++i) {
            values += (i > 1 ? ", ?" : "?") + std::to_string(i);
        }
        return "INSERT INTO dLumo (" + columnList() + ") VALUES (" + values + ")";
    }();
    return sql;
}

// Field i is set from ?i, as in insertSql, and the key comes last as ?60 (kExportFieldCount),
// which update binds after bindRecord.
const std::string& updateSql() {
    static const std::string sql = [] {
        std::string assignments;
        for (std::size_t i = 1; i < kExportFieldCount; ++i) {
            assignments += std::string(i > 1 ? ", " : "") + std::string(exportFields()[i].name) +
                           " = ?" + std::to_string(i);
        }
        return "UPDATE dLumo SET " + assignments + " WHERE PORADI = ?" +
               std::to_string(kExportFieldCount);
    }();
    return sql;
}

// Plain ASCII, the most of what the table holds, is the same in both encodings.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

void bindText(sqlite::Statement& statement, int parameter, std::string_view text) {
    if (isAscii(text)) {
        statement.bindText(parameter, text);
    } else {
        statement.bindText(parameter, cp1250::toUtf8(text));
    }
}

std::string fromColumn(std::string_view utf8) {
    return isAscii(utf8) ? std::string(utf8) : cp1250::fromUtf8(utf8);
}

// An empty text and a blank logical both become NULL, so a blank written by the program is stored
// as NULL; findCj relies on this for a blank CJ.
void bindRecord(sqlite::Statement& statement, const ExportRecord& record) {
    for (std::size_t i = 1; i < kExportFieldCount; ++i) {
        const int parameter = static_cast<int>(i);
        if (exportFields()[i].kind == FieldKind::Logical) {
            const auto flag = record.storedFlag(i);
            flag ? statement.bindInt(parameter, *flag ? 1 : 0) : statement.bindNull(parameter);
        } else if (record.storedText(i).empty()) {
            statement.bindNull(parameter);
        } else {
            bindText(statement, parameter, record.storedText(i));
        }
    }
}

// Column i is field i because SELECT * returns columns in table order, which checkColumns has
// verified. A NULL column is skipped, which leaves the default empty text or blank flag. Values
// are assigned uncut, without going through setText.
ExportRecord recordFromRow(const sqlite::Statement& row) {
    ExportRecord record;
    record.setPoradi(row.columnInt(0));
    for (std::size_t i = 1; i < kExportFieldCount; ++i) {
        const int column = static_cast<int>(i);
        if (row.isNull(column)) {
            continue;
        }
        if (exportFields()[i].kind == FieldKind::Logical) {
            record.assignStored(i, std::optional<bool>(row.columnInt(column) != 0));
        } else {
            record.assignStored(i, fromColumn(row.columnText(column)));
        }
    }
    return record;
}

} // namespace

ExportTable::ExportTable(const std::filesystem::path& directory)
    : db_(fileIn(directory)) {
    // A newer version is refused before anything is touched, and the current version only has its
    // columns checked. An older version is upgraded, checked and stamped in one transaction, so a
    // failed check rolls back and keeps the old version number.
    const int version = schemaVersion();
    if (version > kSchemaVersion) {
        throw Error(cp1250::fromUtf8("Exportní tabulku " + file().string() +
                                     " vytvořila novější verze programu (verze schématu " +
                                     std::to_string(version) +
                                     "); tato verze s ní neumí pracovat."));
    }
    if (version == kSchemaVersion) {
        checkColumns();
        return;
    }
    Transaction transaction(*this);
    upgradeSchema(version);
    checkColumns();
    db_.execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
}

std::filesystem::path ExportTable::fileIn(const std::filesystem::path& directory) {
    return directory / kFileName;
}

void ExportTable::create() {
    {
        // The drop, the new schema and the version stamp commit together; if any step throws,
        // Transaction rolls back and the old table stays.
        Transaction transaction(*this);
        db_.execute("DROP TABLE IF EXISTS dLumo");
        createSchema();
        db_.execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        transaction.commit();
    }
    notifyReset();
}

int ExportTable::schemaVersion() {
    auto& statement = db_.prepared("PRAGMA user_version");
    sqlite::ResetOnExit reset(statement);
    // No row reads as version 0, the same as a file whose version was never set.
    return statement.step() ? static_cast<int>(statement.columnInt(0)) : 0;
}

void ExportTable::createSchema() {
    db_.execute(createTableSql().c_str());
    db_.execute(kCreateIndexSql);
}

void ExportTable::upgradeSchema(int fromVersion) {
    // A version-0 file gets the schema. IF NOT EXISTS keeps a dLumo table that is already there,
    // and checkColumns then judges its columns.
    if (fromVersion < 1) {
        createSchema();
    }
    // A later schema version adds its step here: if (fromVersion < 2) { ... }
}

void ExportTable::checkColumns() {
    auto& statement = db_.prepared("PRAGMA table_info(dLumo)");
    sqlite::ResetOnExit reset(statement);
    std::size_t count = 0;
    bool matches = true;
    // table_info gives one row per column in order, with the name in column 1. The count test
    // comes before indexing so that an extra column cannot read past exportFields. Types are not
    // compared. A missing table gives no rows and fails on the count.
    while (statement.step()) {
        matches = matches && count < kExportFieldCount &&
                  statement.columnText(1) == exportFields()[count].name;
        ++count;
    }
    if (!matches || count != kExportFieldCount) {
        throw Error(cp1250::fromUtf8("Tabulka dLumo v souboru " + file().string() +
                                     " nemá sloupce exportní tabulky. Soubor nechte prohlédnout "
                                     "nebo exportní tabulku vytvořte znovu."));
    }
}

std::vector<std::int64_t> ExportTable::rowKeys() {
    auto& statement = db_.prepared("SELECT PORADI FROM dLumo ORDER BY PORADI");
    sqlite::ResetOnExit reset(statement);
    std::vector<std::int64_t> keys;
    while (statement.step()) {
        keys.push_back(statement.columnInt(0));
    }
    return keys;
}

// visit gets a temporary record built while the statement is on its row; it must copy the record
// to keep it.
void ExportTable::forEachRecord(const std::function<void(const ExportRecord&)>& visit) {
    auto& statement = db_.prepared("SELECT * FROM dLumo ORDER BY PORADI");
    sqlite::ResetOnExit reset(statement);
    while (statement.step()) {
        visit(recordFromRow(statement));
    }
}

std::optional<ExportRecord> ExportTable::read(std::int64_t poradi) {
    auto& statement = db_.prepared("SELECT * FROM dLumo WHERE PORADI = ?1");
    sqlite::ResetOnExit reset(statement);
    statement.bindInt(1, poradi);
    if (!statement.step()) {
        return std::nullopt;
    }
    return recordFromRow(statement);
}

// Rows with this CJ are offered to accept in PORADI order; the first one accepted is returned, and
// nullopt if none is accepted.
std::optional<ExportRecord> ExportTable::findCj(std::string_view cj,
                                                const std::function<bool(std::int64_t)>& accept) {
    // A blank CJ is stored as NULL, which only IS matches; the index serves both.
    auto& statement = db_.prepared("SELECT * FROM dLumo WHERE CJ IS ?1 ORDER BY PORADI");
    sqlite::ResetOnExit reset(statement);
    // A non-empty CJ is bound the way bindRecord stores it, so a windows-1250 value is compared in
    // UTF-8.
    if (!cj.empty()) {
        bindText(statement, 1, cj);
    }
    while (statement.step()) {
        if (accept(statement.columnInt(0))) {
            return recordFromRow(statement);
        }
    }
    return std::nullopt;
}

std::int64_t ExportTable::insert(const ExportRecord& record) {
    auto& statement = db_.prepared(insertSql());
    sqlite::ResetOnExit reset(statement);
    bindRecord(statement, record);
    statement.step();
    // For an INTEGER PRIMARY KEY table the last inserted rowid is the new PORADI; the record's own
    // poradi is never bound.
    return db_.lastInsertRowid();
}

void ExportTable::update(const ExportRecord& record) {
    auto& statement = db_.prepared(updateSql());
    sqlite::ResetOnExit reset(statement);
    bindRecord(statement, record);
    statement.bindInt(static_cast<int>(kExportFieldCount), record.poradi());
    statement.step();
    // No changed row means no row had that PORADI, for example one deleted after it was read.
    if (db_.changes() == 0) {
        throw Error(cp1250::fromUtf8("Vozidlo č. " + std::to_string(record.poradi()) +
                                     " už v exportní tabulce není, změny nelze uložit."));
    }
}

void ExportTable::remove(std::int64_t poradi) {
    auto& statement = db_.prepared("DELETE FROM dLumo WHERE PORADI = ?1");
    sqlite::ResetOnExit reset(statement);
    statement.bindInt(1, poradi);
    statement.step();
}

// Listeners are held by pointer and not owned; one must be removed before it is destroyed, since
// notifyReset calls through the pointer.
void ExportTable::addListener(ExportTableListener* listener) {
    listeners_.push_back(listener);
}

void ExportTable::removeListener(ExportTableListener* listener) {
    std::erase(listeners_, listener);
}

void ExportTable::begin() {
    // Transactions do not nest, so a second begin throws. IMMEDIATE takes the write lock at once,
    // so a clash with another writer shows at begin rather than at the first write.
    if (db_.inTransaction()) {
        throw Error(cp1250::fromUtf8("Exportní tabulka už má rozpracovanou transakci."));
    }
    db_.execute("BEGIN IMMEDIATE");
}

void ExportTable::commit() {
    db_.execute("COMMIT");
}

void ExportTable::rollback() noexcept {
    // With no open transaction there is nothing to undo, but listeners are still told.
    if (db_.inTransaction()) {
        try {
            db_.execute("ROLLBACK");
        } catch (const Error&) {
            // Nothing more can be done; SQLite rolls back the journal when the file is next
            // opened.
        }
    }
    notifyReset();
}

void ExportTable::notifyReset() noexcept {
    // It loops over a copy, so a listener may add or remove listeners inside tableReset.
    for (ExportTableListener* listener : std::vector(listeners_)) {
        listener->tableReset();
    }
}

Transaction::Transaction(ExportTable& table)
    : table_(table) {
    table_.begin();
}

Transaction::~Transaction() {
    if (open_) {
        table_.rollback();
    }
}

void Transaction::commit() {
    table_.commit();
    // Cleared only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    open_ = false;
}

} // namespace kobrenta
