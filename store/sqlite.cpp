/*
 * Wraps the SQLite C interface. A Connection opens the file and refuses anything that is not a
 * regular file, as well as a database it could open only for reading. It keeps its prepared
 * statements keyed by their SQL text, and each Statement binds, steps and reads columns through
 * its own handle. Every failing engine call ends in Connection::fail, which joins a Czech text
 * chosen by the result code to the engine's own message and throws it as Error after
 * cp1250::fromUtf8. The statements are finalized before the connection is closed.
 */
#include "store/sqlite.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace kobrenta::sqlite {
namespace {

std::string describe(int code, const std::string& file) {
    // Extended result codes are switched on in the constructor, so the low byte is masked to get
    // the primary code; SQLITE_BUSY_SNAPSHOT, for example, still gives the lock message.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Exportní tabulku " + file +
               " právě používá jiný program (databáze je zamčená). Zavřete jej a akci opakujte.";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "Soubor " + file + " není platná databáze exportní tabulky nebo je poškozený.";
    case SQLITE_FULL:
        return "Na disku není místo pro zápis do exportní tabulky " + file + ".";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "Do exportní tabulky " + file + " nelze zapisovat.";
    case SQLITE_CANTOPEN:
        return "Exportní tabulku " + file + " nelze otevřít.";
    default:
        return "Chyba databáze exportní tabulky " + file + ".";
    }
}

[[noreturn]] void throwEngineError(int code, const std::string& file, const char* engineText) {
    throw Error(cp1250::fromUtf8(describe(code, file) + " (SQLite: " + engineText + ")"));
}

} // namespace

Statement::Statement(Connection& connection, std::string_view sql)
    : connection_(connection) {
    // SQLITE_PREPARE_PERSISTENT marks the statement as one kept and reused, as prepared() does.
    // The explicit length means the SQL need not end in NUL.
    const int code = sqlite3_prepare_v3(connection_.db_, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (code != SQLITE_OK) {
        connection_.fail(code);
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::bindText(int index, std::string_view utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may change right
    // after the call.
    const int code = sqlite3_bind_text(statement_, index, utf8.data(),
                                       static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) {
        connection_.fail(code);
    }
}

void Statement::bindBorrowedText(int index, std::string_view utf8) {
    // SQLITE_STATIC makes SQLite use the caller's bytes in place until the next bind or reset,
    // which is where the rule in the header comes from.
    const int code = sqlite3_bind_text(statement_, index, utf8.data(),
                                       static_cast<int>(utf8.size()), SQLITE_STATIC);
    if (code != SQLITE_OK) {
        connection_.fail(code);
    }
}

void Statement::bindInt(int index, std::int64_t value) {
    const int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) {
        connection_.fail(code);
    }
}

void Statement::bindNull(int index) {
    const int code = sqlite3_bind_null(statement_, index);
    if (code != SQLITE_OK) {
        connection_.fail(code);
    }
}

bool Statement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Any other code, such as a busy timeout that runs out, is thrown.
    connection_.fail(code);
}

void Statement::reset() {
    // sqlite3_reset alone keeps the bindings. Clearing them as well drops any borrowed text and
    // makes a parameter left unbound on the next use NULL rather than the old value.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string_view Statement::columnText(int column) const {
    // A NULL column gives a null pointer and so an empty view. The length is asked for after the
    // text so it counts the UTF-8 bytes, and the view lasts only until the next step or reset.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

Connection::Connection(std::filesystem::path file, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)) {
    // SQLite would open a FIFO or a device as well, and wait on it or write into it.
    struct stat info {};
    // When the file is missing, stat fails; that case is let through so that the open below
    // creates the file.
    if (::stat(file_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw notARegularFile(file_, info.st_mode);
    }
    const int code =
        sqlite3_open_v2(file_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open may still leave a handle that carries the engine's message. It is read
        // first, then closed (close_v2 accepts null), then thrown.
        const std::string engineText = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close_v2(db_);
        throwEngineError(code, file_.string(), engineText.c_str());
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
    // A file that opened only for reading is refused here, before the first write could fail on
    // it.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        sqlite3_close_v2(db_);
        throwEngineError(SQLITE_READONLY, file_.string(), "read-only file");
    }
}

Connection::~Connection() {
    // The statements refer to db_, so they are finalized first; otherwise close_v2 would keep the
    // connection alive until they were gone.
    statements_.clear();
    sqlite3_close_v2(db_);
}

void Connection::execute(const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
    }
}

Statement& Connection::prepared(std::string_view sql) {
    // TextHash is transparent and the map uses equal_to<>, so a string_view is found without
    // building a std::string; a string is built only when a new statement is stored.
    if (const auto known = statements_.find(sql); known != statements_.end()) {
        return *known->second;
    }
    auto statement = std::make_unique<Statement>(*this, sql);
    return *statements_.emplace(std::string(sql), std::move(statement)).first->second;
}

std::int64_t Connection::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(db_);
}

bool Connection::inTransaction() const {
    // Autocommit is off exactly while a BEGIN has been neither committed nor rolled back.
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::fail(int code) const {
    throwEngineError(code, file_.string(), sqlite3_errmsg(db_));
}

} // namespace kobrenta::sqlite
