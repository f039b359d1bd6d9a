#pragma once

// What the export table tests share: a connection of their own to look at the file as any
// other SQLite client would, and another process holding a lock.

#include "tests/support/tempdir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kobrenta::test {

// A plain connection to the file, as the sqlite3 tool would have.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    // Every row of a query, each as its columns' texts joined by "|" ("NULL" for NULL).
    std::vector<std::string> rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        std::vector<std::string> result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                if (i > 0) {
                    row += '|';
                }
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }

    std::string value(const std::string& sql) {
        const auto all = rows(sql);
        return all.empty() ? "(no row)" : all.front();
    }

private:
    sqlite3* db_ = nullptr;
};

// Another process that holds a lock on the database file until destroyed: "EXCLUSIVE"
// keeps out readers and writers, "IMMEDIATE" only writers.
class LockingProcess {
public:
    LockingProcess(const std::filesystem::path& file, const std::string& mode)
        : marker_(file.string() + ".locked") {
        const std::string script = "import sqlite3, sys, pathlib\n"
                                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                   "c.execute('BEGIN " +
                                   mode +
                                   "')\n"
                                   "c.execute('SELECT count(*) FROM sqlite_master').fetchall()\n"
                                   "pathlib.Path(sys.argv[2]).touch()\n"
                                   "sys.stdin.read()\n";
        const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + file.string() +
                                    "' '" + marker_.string() + "'";
        pipe_ = ::popen(command.c_str(), "w");
        if (!pipe_) {
            throw std::runtime_error("cannot start python3");
        }
        for (int i = 0; i < 1000 && !std::filesystem::exists(marker_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!std::filesystem::exists(marker_)) {
            throw std::runtime_error("the locking process did not take its lock");
        }
    }
    ~LockingProcess() {
        ::pclose(pipe_);
        std::filesystem::remove(marker_);
    }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

private:
    std::filesystem::path marker_;
    FILE* pipe_ = nullptr;
};

} // namespace kobrenta::test
