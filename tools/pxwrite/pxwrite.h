#pragma once

// Writes Paradox tables with pxlib: the fixtures of the reader's tests and the stock tables
// (Prehledy.DB, Prijeti.DB, TSvyb.DB, TScheck.DB) of test and demo installations. Texts are
// windows-1250 bytes and are stored as they are (cut to the field's width); memos go to the
// table's .MB file. (pxlib writes no binary blobs; the reader meets those in real tables.) The
// header declares the code page given in the options.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace kobrenta::pxwrite {

enum class Type {
    Alpha,         // size: width in characters, 1 to 255
    Number,        // N, a double
    Money,         // $, a double
    Short,         // S, 16 bits
    Long,          // I, 32 bits
    AutoIncrement, // +, 32 bits, given like Long
    Logical,       // L
    Date,          // D
    Time,          // T
    Timestamp,     // @
    Memo,          // M, size: bytes kept in the record + 10, 11 to 250
};

struct Field {
    std::string name;
    Type type = Type::Alpha;
    int size = 0; // for Alpha, Memo and Blob; ignored for the others
};

struct Date {
    int year = 1;
    int month = 1;
    int day = 1;
};

struct Time {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct Timestamp {
    Date date;
    Time time;
};

struct Blank {};

// A field's value: Blank for any type (pxlib numbers a blank AutoIncrement itself); a text
// (windows-1250 bytes) for Alpha and Memo;
// a double for Number and Money (an integer is taken too); an integer for Short, Long and
// AutoIncrement; bool, Date, Time and Timestamp for their types.
using Value = std::variant<Blank, std::string, double, std::int32_t, bool, Date, Time, Timestamp>;
using Record = std::vector<Value>;

struct Options {
    int codePage = 1250;
};

// The .MB file that goes with a table file: the same name with the extension ".MB".
std::filesystem::path blobFileOf(const std::filesystem::path& table);

// Writes the table `path` and, when a field is a memo, its .MB file, replacing both.
// Throws std::runtime_error on a value that does not fit its field or when pxlib fails.
void writeTable(const std::filesystem::path& path, const std::vector<Field>& fields,
                const std::vector<Record>& records, const Options& options = {});

} // namespace kobrenta::pxwrite
