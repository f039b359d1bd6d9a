/*
 * Writes one Paradox table through pxlib from a field list and records of tagged values, then
 * patches the written files. writeTable checks every field size first, removes any old .MB file,
 * creates the table on a FILE opened for writing and inserts each record by turning every Value
 * into a pxval_t with ValueSetter. Once pxlib has closed the document and the FILE is closed, the
 * code page is written into the header and, when a memo field exists, the .MB file is padded to
 * whole blocks. Every failure, including a negative pxlib result, becomes a std::runtime_error
 * whose text starts with "pxwrite: ".
 */
#include "tools/pxwrite/pxwrite.h"

extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace kobrenta::pxwrite {
namespace {

constexpr std::uintmax_t kBlobBlockSize = 4096;
constexpr std::streamoff kCodePageOffset = 0x6A;
constexpr double kMillisecondsPerDay = 86'400'000;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("pxwrite: " + what);
}

// pxlib error handler: only the first message is kept, so the message Document::check reports is
// the one that started the failure, not a later follow-up.
void collectError(pxdoc_t*, int, const char* message, void* data) {
    auto* errors = static_cast<std::string*>(data);
    if (errors->empty())
        *errors = message;
}

// One pxlib document, with the messages of pxlib's error handler.
class Document {
public:
    // errors_ is declared before doc_, so the string exists before its address goes to PX_new3 as
    // the handler's data; reordering the members would hand pxlib a pointer to an unconstructed
    // string.
    Document()
        : doc_(PX_new3(collectError, nullptr, nullptr, nullptr, &errors_)) {
        if (doc_ == nullptr)
            fail("PX_new failed");
    }
    ~Document() { PX_delete(doc_); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    pxdoc_t* get() const { return doc_; }
    // pxlib reports failure with a negative result; zero and positive results pass.
    void check(int result, const std::string& step) const {
        if (result < 0)
            fail(step + " failed" + (errors_.empty() ? "" : ": " + errors_));
    }

private:
    std::string errors_;
    pxdoc_t* doc_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

struct TypeInfo {
    char code;
    // Alpha and Memo get their size from Field::size, checked by checkedSize.
    int size; // 0: the field gives it
};

TypeInfo typeInfo(Type type) {
    switch (type) {
    case Type::Alpha:
        return {pxfAlpha, 0};
    case Type::Number:
        return {pxfNumber, 8};
    case Type::Money:
        return {pxfCurrency, 8};
    case Type::Short:
        return {pxfShort, 2};
    case Type::Long:
        return {pxfLong, 4};
    case Type::AutoIncrement:
        return {pxfAutoInc, 4};
    case Type::Logical:
        return {pxfLogical, 1};
    case Type::Date:
        return {pxfDate, 4};
    case Type::Time:
        return {pxfTime, 4};
    case Type::Timestamp:
        return {pxfTimestamp, 8};
    case Type::Memo:
        return {pxfMemoBLOb, 0};
    }
    // Reached only for a Type value outside the enumerators, such as one made by a cast.
    fail("unknown field type");
}

// Fixed-size types ignore Field::size; for example a Number always yields 8, whatever the field
// holds. Alpha must be 1 to 255 and Memo 11 to 250, so a Memo of size 10 or an Alpha of size 0
// throws.
int checkedSize(const Field& field) {
    const int fixed = typeInfo(field.type).size;
    if (fixed != 0)
        return fixed;
    const int smallest = field.type == Type::Alpha ? 1 : 11;
    const int largest = field.type == Type::Alpha ? 255 : 250;
    const bool fits = field.size >= smallest && field.size <= largest;
    if (!fits)
        fail("field " + field.name + " has an invalid size " + std::to_string(field.size));
    return field.size;
}

// The field list in pxlib's memory; PX_delete frees it with the document.
pxfield_t* makeFields(pxdoc_t* doc, const std::vector<Field>& fields) {
    // Each pxfield_t gets a name copied with PX_strdup, the pxlib type code and the checked
    // length; px_fdc is always 0.
    auto* list = static_cast<pxfield_t*>(
        doc->malloc(doc, fields.size() * sizeof(pxfield_t), "pxwrite fields"));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        list[i].px_fname = PX_strdup(doc, fields[i].name.c_str());
        list[i].px_ftype = typeInfo(fields[i].type).code;
        list[i].px_flen = checkedSize(fields[i]);
        list[i].px_fdc = 0;
    }
    return list;
}

// Every month allows its longest length; February 29 passes only in a leap year. 1900-02-29 fails
// (divisible by 100, not by 400), 2000-02-29 passes, and years outside 1 to 9999 fail.
bool validDate(const Date& d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= kDays[d.month - 1] && (d.month != 2 || d.day <= 28 || leap);
}

bool validTime(const Time& t) {
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
           t.second < 60;
}

// Paradox counts days from 01.01.0001 (day 1); pxlib's serial day numbers are offset by
// 1721425 from that.
long dayNumber(const Date& d) {
    return PX_GregorianToSdn(d.year, d.month, d.day) - 1721425;
}

// For 10:30:15: (10 * 60 + 30) * 60 + 15 = 37815 seconds, so 37,815,000 ms. The long literal keeps
// the multiplication in long.
long milliseconds(const Time& t) {
    return ((t.hour * 60L + t.minute) * 60 + t.second) * 1000;
}

// Fills `out` from `value` for a field of `field`'s type; `text` keeps the bytes that a
// text value points to until the record is inserted.
class ValueSetter {
public:
    ValueSetter(const Field& field, pxval_t& out, std::string& text)
        : field_(field)
        , out_(out)
        , text_(text) {}

    // A blank keeps the zeroed value and the type code set by insertRecord, with only isnull
    // raised.
    void operator()(const Blank&) const { out_.isnull = 1; }
    void operator()(const std::string& value) const {
        require(field_.type == Type::Alpha || field_.type == Type::Memo);
        // An Alpha text is cut to the field width in bytes: a 17-byte text in a 15-wide field
        // keeps its first 15. Memo texts are kept whole.
        text_ = field_.type == Type::Alpha ? value.substr(0, std::size_t(field_.size)) : value;
        out_.value.str.val = text_.data();
        out_.value.str.len = static_cast<int>(text_.size());
    }
    void operator()(double value) const {
        require((field_.type == Type::Number || field_.type == Type::Money) &&
                std::isfinite(value));
        out_.value.dval = value;
    }
    // An integer for Number or Money is converted and checked like a double.
    void operator()(std::int32_t value) const {
        if (field_.type == Type::Number || field_.type == Type::Money)
            return (*this)(double(value));
        // The most negative value of each width is stored as all zero bytes: blank.
        const bool isShort = field_.type == Type::Short;
        require(isShort ? value > -32768 && value < 32768 : value != INT32_MIN);
        require(isShort || field_.type == Type::Long || field_.type == Type::AutoIncrement);
        out_.value.lval = value;
    }
    void operator()(bool value) const {
        require(field_.type == Type::Logical);
        // Logical is stored in lval as 1 or 0.
        out_.value.lval = value ? 1 : 0;
    }
    void operator()(const Date& value) const {
        require(field_.type == Type::Date && validDate(value));
        out_.value.lval = dayNumber(value);
    }
    void operator()(const Time& value) const {
        require(field_.type == Type::Time && validTime(value));
        out_.value.lval = milliseconds(value);
    }
    void operator()(const Timestamp& v) const {
        require(field_.type == Type::Timestamp && validDate(v.date) && validTime(v.time));
        // Days times milliseconds per day plus the time of day: 01.01.0001 12:00:00 gives 1 *
        // 86,400,000 + 43,200,000 = 129,600,000.
        out_.value.dval = double(dayNumber(v.date)) * kMillisecondsPerDay + milliseconds(v.time);
    }

private:
    void require(bool fits) const {
        if (!fits)
            fail("a value does not fit field " + field_.name);
    }

    const Field& field_;
    pxval_t& out_;
    std::string& text_;
};

// The record's length must match the field list; values go in field order.
void insertRecord(const Document& doc, const std::vector<Field>& fields, const Record& record) {
    if (record.size() != fields.size())
        fail("a record has " + std::to_string(record.size()) + " values for " +
             std::to_string(fields.size()) + " fields");
    std::vector<pxval_t> values(fields.size());
    // texts is sized before the loop and never grows, so the pointers that ValueSetter stores into
    // values stay valid until PX_insert_record has read them.
    std::vector<std::string> texts(fields.size());
    std::vector<pxval_t*> pointers;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Each value starts zeroed, so the fields of the pxval_t that the setter does not write
        // are 0 and isnull is 0 unless the value is Blank.
        values[i] = pxval_t{};
        values[i].type = typeInfo(fields[i].type).code;
        std::visit(ValueSetter(fields[i], values[i], texts[i]), record[i]);
        pointers.push_back(&values[i]);
    }
    doc.check(PX_insert_record(doc.get(), pointers.data()), "PX_insert_record");
}

void writeCodePage(const std::filesystem::path& path, int codePage) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const char bytes[2] = {static_cast<char>(codePage & 0xFF),
                           static_cast<char>((codePage >> 8) & 0xFF)};
    // The code page goes in as two bytes, low byte first: 1250 is written as 0xE2, 0x04. The file
    // is opened for reading and writing so the rest of it is kept; a file that fails to open
    // leaves the stream failed and the check below throws.
    file.seekp(kCodePageOffset);
    file.write(bytes, sizeof bytes);
    if (!file)
        fail("cannot set the code page of " + path.string());
}

// pxlib leaves the last block of the .MB short; the database software writes whole blocks.
void padBlobFile(const std::filesystem::path& path) {
    const std::uintmax_t size = std::filesystem::file_size(path);
    // Rounds up to a multiple of 4096: 5000 bytes become 8192, 4096 stays 4096 and 0 stays 0.
    const std::uintmax_t padded = (size + kBlobBlockSize - 1) / kBlobBlockSize * kBlobBlockSize;
    std::filesystem::resize_file(path, padded);
}

} // namespace

std::filesystem::path blobFileOf(const std::filesystem::path& table) {
    return std::filesystem::path(table).replace_extension(".MB");
}

void writeTable(const std::filesystem::path& path, const std::vector<Field>& fields,
                const std::vector<Record>& records, const Options& options) {
    if (fields.empty())
        fail("a table needs at least one field");
    // All sizes are checked before anything on disk is removed or created, so a bad field list
    // leaves existing files alone.
    for (const Field& field : fields)
        checkedSize(field);
    const bool hasBlobs = std::any_of(fields.begin(), fields.end(),
                                      [](const Field& f) { return f.type == Type::Memo; });
    // Removing the old .MB first means a table without memos leaves no .MB file from an earlier
    // run behind.
    std::filesystem::remove(blobFileOf(path));
    {
        FilePointer file(std::fopen(path.c_str(), "w+b"));
        if (!file)
            fail("cannot create " + path.string());
        Document doc;
        doc.check(PX_create_fp(doc.get(), makeFields(doc.get(), fields),
                               static_cast<int>(fields.size()), file.get(), pxfFileTypNonIndexDB),
                  "PX_create_fp");
        // The table name stored in the header is the file name without its directories.
        doc.check(PX_set_parameter(doc.get(), "tablename", path.filename().c_str()),
                  "setting the table name");
        if (hasBlobs)
            doc.check(PX_set_blob_file(doc.get(), blobFileOf(path).c_str()), "PX_set_blob_file");
        for (const Record& record : records)
            insertRecord(doc, fields, record);
        PX_close(doc.get());
    }
    writeCodePage(path, options.codePage);
    if (hasBlobs)
        padBlobFile(blobFileOf(path));
}

} // namespace kobrenta::pxwrite
