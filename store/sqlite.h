#pragma once

// A thin layer over the SQLite C interface for the export table: one connection that owns
// its prepared statements and reuses them, and every engine error turned into an Error with
// a Czech text that names the file. Texts here are UTF-8, as SQLite holds them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kobrenta::sqlite {

class Connection;

// A prepared statement. Bind indexes count from 1, column indexes from 0.
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindText(int index, std::string_view utf8);
    // The same without a copy: `utf8` must stay as it is until the statement is reset.
    void bindBorrowedText(int index, std::string_view utf8);
    void bindInt(int index, std::int64_t value);
    void bindNull(int index);

    // Runs to the next row: true while a row is there, false when done. Throws Error.
    bool step();
    // Makes the statement ready for the next use and releases what it holds.
    void reset();

    bool isNull(int column) const;
    std::int64_t columnInt(int column) const;
    std::string_view columnText(int column) const;

private:
    Connection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// Resets a statement when the scope is left, however it is left, so that no statement keeps
// a read lock on the file.
class ResetOnExit {
public:
    explicit ResetOnExit(Statement& statement)
        : statement_(statement) {}
    ~ResetOnExit() { statement_.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& statement_;
};

class Connection {
public:
    // Opens the database file, creating it when missing. A statement that meets another
    // program's lock waits for it up to `busyTimeout` before it fails. Throws Error when the
    // file cannot be opened for writing.
    Connection(std::filesystem::path file, std::chrono::milliseconds busyTimeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Runs statements that give no rows.
    void execute(const char* sql);
    // The prepared statement for `sql`, prepared on first use and kept.
    Statement& prepared(std::string_view sql);

    std::int64_t lastInsertRowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    bool inTransaction() const;

    // Throws the Error for the result code `code` of the last call on this connection.
    [[noreturn]] void fail(int code) const;

private:
    friend class Statement;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    // Looked up by the text as the caller has it: a load asks for its statements tens of
    // thousands of times, and a key built for every look-up would cost more than the look-up.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>>
        statements_;
};

} // namespace kobrenta::sqlite
