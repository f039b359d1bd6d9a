/*
 * Stores export records in the SQLite table dLumo, with one column per export field in list order
 * and PORADI as the autoincrement key. A second table, remembered_decisions, keeps the dealer's
 * decided fields under ALIAS and CJ. Records hold windows-1250 and SQLite holds UTF-8; texts are
 * converted when bound and when read, except pure ASCII. Queries come from db_.prepared and are
 * bound, stepped and reset by ResetOnExit before the function returns. The constructor checks or
 * upgrades the schema by user_version. Transaction drives begin, commit and rollback, and rollback
 * or create tells listeners to reset.
 */
#include "store/exporttable.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <algorithm>

namespace kobrenta {
namespace {

// IF NOT EXISTS lets both createSchema and upgradeSchema run this on a file that already has the
// index.
constexpr const char* kCreateIndexSql = "CREATE INDEX IF NOT EXISTS dLumo_CJ ON dLumo (CJ)";

// A text column carries its declared width, e.g. TEXT(20) for CJ, which SQLite does not enforce;
// the cut happens in ExportRecord. Logical fields are INTEGER 1 or 0, or NULL for blank.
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

// Each column is added as "NAME TYPE, " and the last ", " is dropped before closing. Columns
// follow field order, which checkColumns later requires.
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

// Parameter i sits in the column of field i, which is how bindRecord binds. The text is built once
// and reused.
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

// Uses the same numbering as insert, with PORADI as ?60 in WHERE, so bindRecord plus one bindInt
// at kExportFieldCount fills every parameter.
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
    // windows-1250 and UTF-8 differ only in bytes with the high bit set.
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// Every statement here is bound, run and reset (ResetOnExit) within one function, while the
// texts it was given stand: ASCII texts are bound without a copy.
void bindText(sqlite::Statement& statement, int parameter, std::string_view text) {
    if (isAscii(text)) {
        statement.bindBorrowedText(parameter, text);
    } else {
        statement.bindText(parameter, cp1250::toUtf8(text));
    }
}

// Mirrors bindText: ASCII column text is copied as it is, and anything else is converted from
// UTF-8 back to windows-1250.
std::string fromColumn(std::string_view utf8) {
    return isAscii(utf8) ? std::string(utf8) : cp1250::fromUtf8(utf8);
}

// A blank CJ or ALIAS is stored as NULL, which only IS matches.
void bindKey(sqlite::Statement& statement, int parameter, std::string_view text) {
    if (text.empty()) {
        statement.bindNull(parameter);
    } else {
        bindText(statement, parameter, text);
    }
}

// Field `index` of the record as parameter `parameter`.
void bindField(sqlite::Statement& statement, int parameter, const ExportRecord& record,
               std::size_t index) {
    // A blank flag binds NULL, yes binds 1 and no binds 0.
    if (exportFields()[index].kind == FieldKind::Logical) {
        const auto flag = record.storedFlag(index);
        flag ? statement.bindInt(parameter, *flag ? 1 : 0) : statement.bindNull(parameter);
    } else {
        // Every non-logical field goes through bindKey, so any empty text, not only a key, is
        // stored as NULL. readField turns that back into empty.
        bindKey(statement, parameter, record.storedText(index));
    }
}

// Column `column` of the row into field `index` of the record.
void readField(const sqlite::Statement& row, int column, ExportRecord& record, std::size_t index) {
    // NULL leaves the fresh record's default, empty text or a blank flag. Any non-zero integer
    // reads as yes.
    if (row.isNull(column)) {
        return;
    }
    if (exportFields()[index].kind == FieldKind::Logical) {
        record.assignStored(index, std::optional<bool>(row.columnInt(column) != 0));
    } else {
        record.assignStored(index, fromColumn(row.columnText(column)));
    }
}

// Binds parameters 1 to 59 from fields 1 to 59. PORADI, field 0, is left to the caller, as update
// and insertAsIs bind it as ?60.
void bindRecord(sqlite::Statement& statement, const ExportRecord& record) {
    for (std::size_t i = 1; i < kExportFieldCount; ++i) {
        bindField(statement, static_cast<int>(i), record, i);
    }
}

// Relies on SELECT * returning columns in field order, which checkColumns demanded at open: column
// 0 is PORADI and column i is field i.
ExportRecord recordFromRow(const sqlite::Statement& row) {
    ExportRecord record;
    record.setPoradi(row.columnInt(0));
    for (std::size_t i = 1; i < kExportFieldCount; ++i) {
        readField(row, static_cast<int>(i), record, i);
    }
    return record;
}

// The table of remembered decisions: the vehicle's database and key, the day the row was
// deleted, and the fields the dealer decides, under their own names.
constexpr const char* kCreateMemoryIndexSql =
    "CREATE INDEX IF NOT EXISTS remembered_decisions_key ON remembered_decisions (ALIAS, CJ)";

// Each name gets a leading ", ", so the list can follow fixed columns directly.
std::string decisionColumns() {
    std::string list;
    for (const FieldId id : kRememberedFields) {
        list += ", " + std::string(id.name());
    }
    return list;
}

// The decided fields get the same column types as in dLumo. SAVED is filled by date('now') in
// rememberSql.
std::string createMemorySql() {
    std::string sql = "CREATE TABLE IF NOT EXISTS remembered_decisions (ALIAS TEXT, CJ TEXT, "
                      "SAVED TEXT NOT NULL";
    for (const FieldId id : kRememberedFields) {
        sql += ", " + std::string(id.name()) + " " + columnType(id.definition());
    }
    return sql + ")";
}

// ?1 is ALIAS and ?2 is CJ, then remembered field i is ?(i+3). SAVED takes SQLite's current date
// rather than a parameter.
const std::string& rememberSql() {
    static const std::string sql = [] {
        std::string values;
        for (std::size_t i = 0; i < kRememberedFields.size(); ++i) {
            values += ", ?" + std::to_string(i + 3);
        }
        return "INSERT INTO remembered_decisions (ALIAS, CJ, SAVED" + decisionColumns() +
               ") VALUES (?1, ?2, date('now')" + values + ")";
    }();
    return sql;
}

// IS lets a blank ALIAS or CJ, stored as NULL, match. The newest rowid wins should a key hold
// several entries. Column 0 is rowid, 1 is CJ, and the decided fields start at 2.
const std::string& recallSql() {
    static const std::string sql =
        "SELECT rowid, CJ" + decisionColumns() +
        " FROM remembered_decisions WHERE ALIAS IS ?1 AND CJ IS ?2 ORDER BY rowid DESC LIMIT 1";
    return sql;
}

} // namespace

// The first version check runs outside any transaction, so an up-to-date file opens without taking
// the write lock.
ExportTable::ExportTable(const std::filesystem::path& directory,
                         std::chrono::milliseconds busyTimeout)
    : db_(fileIn(directory), busyTimeout) {
    if (checkedSchemaVersion() == kSchemaVersion) {
        checkColumns();
        return;
    }
    Transaction transaction(*this);
    // Asked again under the write lock: another program may have brought it up to date
    // while this one waited.
    upgradeSchema(checkedSchemaVersion());
    checkColumns();
    // Set inside the transaction, so a failed upgrade or check rolls the version back with
    // everything else, and the next open tries again.
    db_.execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
}

// A version above kSchemaVersion throws, since its layout is unknown here. A fresh file reads 0.
int ExportTable::checkedSchemaVersion() {
    const int version = schemaVersion();
    if (version > kSchemaVersion) {
        throw Error(cp1250::fromUtf8("Exportní tabulku " + file().string() +
                                     " vytvořila novější verze programu (verze schématu " +
                                     std::to_string(version) +
                                     "); tato verze s ní neumí pracovat."));
    }
    return version;
}

std::filesystem::path ExportTable::fileIn(const std::filesystem::path& directory) {
    return directory / kFileName;
}

// Drops both tables and rebuilds them, discarding all rows and remembered decisions. Listeners are
// told only after the transaction has ended.
void ExportTable::create() {
    {
        Transaction transaction(*this);
        db_.execute("DROP TABLE IF EXISTS dLumo");
        db_.execute("DROP TABLE IF EXISTS remembered_decisions");
        createSchema();
        db_.execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        transaction.commit();
    }
    notifyReset();
}

int ExportTable::schemaVersion() {
    auto& statement = db_.prepared("PRAGMA user_version");
    sqlite::ResetOnExit reset(statement);
    return statement.step() ? static_cast<int>(statement.columnInt(0)) : 0;
}

void ExportTable::createSchema() {
    db_.execute(createTableSql().c_str());
    db_.execute(kCreateIndexSql);
    createMemorySchema();
}

void ExportTable::createMemorySchema() {
    db_.execute(createMemorySql().c_str());
    db_.execute(kCreateMemoryIndexSql);
}

// The steps add up: version 0 gets both tables, version 1 gets only the decisions table, and
// version 2 gets nothing.
void ExportTable::upgradeSchema(int fromVersion) {
    if (fromVersion < 1) {
        db_.execute(createTableSql().c_str());
        db_.execute(kCreateIndexSql);
    }
    if (fromVersion < 2) {
        createMemorySchema();
    }
    // A later schema version adds its step here: if (fromVersion < 3) { ... }
}

// Names are compared in order and every column is counted, so a missing, extra or reordered column
// throws; types are not compared. A file without dLumo yields no rows, a count of 0, and so throws
// as well.
void ExportTable::checkColumns() {
    auto& statement = db_.prepared("PRAGMA table_info(dLumo)");
    sqlite::ResetOnExit reset(statement);
    std::size_t count = 0;
    bool matches = true;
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

// All keys are collected before returning, so a caller can then remove rows one by one, as the
// takeover does.
std::vector<std::int64_t> ExportTable::rowKeys() {
    auto& statement = db_.prepared("SELECT PORADI FROM dLumo ORDER BY PORADI");
    sqlite::ResetOnExit reset(statement);
    std::vector<std::int64_t> keys;
    while (statement.step()) {
        keys.push_back(statement.columnInt(0));
    }
    return keys;
}

// One RowKey is reused for every row, so the reference handed to visit is valid only during that
// call.
void ExportTable::forEachRowKey(const std::function<void(const RowKey&)>& visit) {
    auto& statement = db_.prepared("SELECT PORADI, ALIAS, CJ FROM dLumo ORDER BY PORADI");
    sqlite::ResetOnExit reset(statement);
    RowKey key;
    while (statement.step()) {
        key.poradi = statement.columnInt(0);
        key.alias = fromColumn(statement.columnText(1));
        key.cj = fromColumn(statement.columnText(2));
        visit(key);
    }
}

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

// Walks the rows with that CJ in PORADI order and returns the first one that accept takes. An
// empty cj binds NULL and so finds rows whose CJ is blank.
std::optional<ExportRecord> ExportTable::findCj(std::string_view cj,
                                                const std::function<bool(std::int64_t)>& accept) {
    // The index on CJ serves IS as well as =.
    auto& statement = db_.prepared("SELECT * FROM dLumo WHERE CJ IS ?1 ORDER BY PORADI");
    sqlite::ResetOnExit reset(statement);
    bindKey(statement, 1, cj);
    while (statement.step()) {
        if (accept(statement.columnInt(0))) {
            return recordFromRow(statement);
        }
    }
    return std::nullopt;
}

// PORADI is left to AUTOINCREMENT. For an INTEGER PRIMARY KEY the rowid is PORADI, so
// lastInsertRowid returns the new row's number.
std::int64_t ExportTable::insert(const ExportRecord& record) {
    auto& statement = db_.prepared(insertSql());
    sqlite::ResetOnExit reset(statement);
    bindRecord(statement, record);
    statement.step();
    return db_.lastInsertRowid();
}

// PORADI goes first as ?60. It is bound only when the record has one, so a taken-over row with
// PORADI 17 keeps 17.
void ExportTable::insertAsIs(const ExportRecord& record) {
    static const std::string sql = [] {
        std::string values;
        for (std::size_t i = 1; i < kExportFieldCount; ++i) {
            values += ", ?" + std::to_string(i);
        }
        return "INSERT INTO dLumo (PORADI, " + columnList() + ") VALUES (?" +
               std::to_string(kExportFieldCount) + values + ")";
    }();
    auto& statement = db_.prepared(sql);
    sqlite::ResetOnExit reset(statement);
    bindRecord(statement, record);
    if (record.poradi() != 0) {
        statement.bindInt(static_cast<int>(kExportFieldCount), record.poradi());
    }
    statement.step();
}

void ExportTable::update(const ExportRecord& record) {
    auto& statement = db_.prepared(updateSql());
    sqlite::ResetOnExit reset(statement);
    bindRecord(statement, record);
    statement.bindInt(static_cast<int>(kExportFieldCount), record.poradi());
    statement.step();
    // No changed row means no row has that PORADI, e.g. another program deleted it. This throws
    // rather than let the edits vanish unnoticed.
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

// Deletes any earlier entry for the same ALIAS and CJ first, so after each call the key holds this
// single entry.
void ExportTable::remember(const ExportRecord& row) {
    forget(row.storedText(field::ALIAS.index()), row.storedText(field::CJ.index()));
    auto& statement = db_.prepared(rememberSql());
    sqlite::ResetOnExit reset(statement);
    bindKey(statement, 1, row.storedText(field::ALIAS.index()));
    bindKey(statement, 2, row.storedText(field::CJ.index()));
    for (std::size_t i = 0; i < kRememberedFields.size(); ++i) {
        bindField(statement, static_cast<int>(i + 3), row, kRememberedFields[i].index());
    }
    statement.step();
}

// The returned record carries only CJ and the remembered fields. Column 0, the rowid, is not read.
std::optional<ExportRecord> ExportTable::recall(std::string_view alias, std::string_view cj) {
    auto& statement = db_.prepared(recallSql());
    sqlite::ResetOnExit reset(statement);
    bindKey(statement, 1, alias);
    bindKey(statement, 2, cj);
    if (!statement.step()) {
        return std::nullopt;
    }
    ExportRecord decisions;
    readField(statement, 1, decisions, field::CJ.index());
    for (std::size_t i = 0; i < kRememberedFields.size(); ++i) {
        readField(statement, static_cast<int>(i + 2), decisions, kRememberedFields[i].index());
    }
    return decisions;
}

void ExportTable::forget(std::string_view alias, std::string_view cj) {
    auto& statement =
        db_.prepared("DELETE FROM remembered_decisions WHERE ALIAS IS ?1 AND CJ IS ?2");
    sqlite::ResetOnExit reset(statement);
    bindKey(statement, 1, alias);
    bindKey(statement, 2, cj);
    statement.step();
}

// SAVED is a date read as midnight. With days 30, an entry saved 30 calendar days ago already
// counts as 30 and a fraction and goes, while one saved 29 days ago stays.
void ExportTable::forgetOlderThan(int days) {
    auto& statement = db_.prepared(
        "DELETE FROM remembered_decisions WHERE julianday('now') - julianday(SAVED) > ?1");
    sqlite::ResetOnExit reset(statement);
    statement.bindInt(1, days);
    statement.step();
}

std::int64_t ExportTable::rememberedCount() {
    auto& statement = db_.prepared("SELECT count(*) FROM remembered_decisions");
    sqlite::ResetOnExit reset(statement);
    return statement.step() ? statement.columnInt(0) : 0;
}

// The pointer is not owned; a listener must remove itself before it is destroyed.
void ExportTable::addListener(ExportTableListener* listener) {
    listeners_.push_back(listener);
}

void ExportTable::removeListener(ExportTableListener* listener) {
    std::erase(listeners_, listener);
}

// Nested transactions are refused. BEGIN IMMEDIATE takes the write lock at once, so a competing
// writer is met here rather than at its first write.
void ExportTable::begin() {
    if (db_.inTransaction()) {
        throw Error(cp1250::fromUtf8("Exportní tabulka už má rozpracovanou transakci."));
    }
    db_.execute("BEGIN IMMEDIATE");
}

void ExportTable::commit() {
    db_.execute("COMMIT");
}

// Listeners are reset even when nothing was open or the rollback failed, since their view of the
// table may no longer match the file.
void ExportTable::rollback() noexcept {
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

// Iterates over a copy, so a listener that adds or removes listeners inside tableReset does not
// disturb the loop.
void ExportTable::notifyReset() noexcept {
    for (ExportTableListener* listener : std::vector(listeners_)) {
        listener->tableReset();
    }
}

// The transaction opens on construction. Destroyed without commit, e.g. while an exception
// unwinds, it rolls back.
Transaction::Transaction(ExportTable& table)
    : table_(table) {
    table_.begin();
}

Transaction::~Transaction() {
    if (open_) {
        table_.rollback();
    }
}

// open_ is cleared only after COMMIT succeeds, so after a failed commit the destructor still rolls
// back.
void Transaction::commit() {
    table_.commit();
    open_ = false;
}

} // namespace kobrenta
