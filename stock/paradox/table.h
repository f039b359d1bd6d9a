#pragma once

// A Paradox table opened for reading: the stock tables of the host program (Prehledy.DB,
// Prijeti.DB, ...), read while the host program may have them open. The cursor moves
// first/next over the records in table order; fields are read by name as the windows-1250
// text form of their value; locate finds a record by the exact text of a field through an
// index built once per field. Nothing is ever written.
//
// Every failure throws kobrenta::Error with a text that names the table: a file that cannot
// be opened, an unknown field name, and a damaged file (sizes that disagree with the file, a
// block chain that loops or leaves it, a blob pointer outside the .MB, an invalid value).

#include "stock/paradox/blobfile.h"
#include "stock/paradox/blocks.h"
#include "stock/paradox/codepage.h"
#include "stock/paradox/header.h"
#include "stock/paradox/readonlyfile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kobrenta::paradox {

class Table {
public:
    // Opens the table file `path`, found whatever the letter case of its name, and its .MB
    // file when there is one. `codePage` overrides the code page the header declares.
    explicit Table(const std::filesystem::path& path, std::optional<int> codePage = std::nullopt);

    // The record count as the header gave it when the table was opened.
    std::uint32_t recordCount() const { return header_.recordCount; }
    // Field names in windows-1250, types and sizes, in record order.
    const std::vector<Field>& fields() const { return fields_; }
    // The code page declared in the header (0 when none) and the one actually used.
    int declaredCodePage() const { return header_.codePage; }
    int codePage() const { return converter_.codePage(); }
    int fileVersion() const { return header_.fileVersion; }
    std::uint32_t blockSize() const { return header_.blockSize; }

    // The cursor. After next() on the last record atEnd() is true and that record stays
    // current; a table without records is at its end at once and reads every field as "".
    void first();
    void next();
    bool atEnd() const { return atEnd_; }

    // The current record's value of the field named `fieldName` (letter case does not
    // matter), in its text form; "" when blank. Memos come whole, converted like alpha
    // values; binary values (B, G, O, Y and formatted memos) come as their raw bytes.
    std::string text(std::string_view fieldName) const;
    // The same by the field's place in fields(), for names the code page cannot tell apart.
    std::string text(std::size_t field) const;

    // The stored bytes of the value before any code-page conversion (alpha up to its NUL,
    // memos and blobs whole, other types as the record holds them).
    std::string rawBytes(std::string_view fieldName) const;
    std::string rawBytes(std::size_t field) const;

    // Makes the first record whose text(fieldName) equals `value` exactly current and
    // returns true; returns false and leaves the cursor where it was when there is none.
    bool locate(std::string_view fieldName, std::string_view value);

private:
    void readHeader();
    void useCodePage(int codePage);
    void readBlocks();
    void openBlobFile();
    std::size_t fieldIndex(std::string_view fieldName) const;
    void checkFieldIndex(std::size_t field) const;
    std::string_view fieldBytes(std::uint32_t record, std::size_t field) const;
    std::string valueText(std::uint32_t record, std::size_t field) const;
    std::string valueBytes(std::uint32_t record, std::size_t field) const;
    std::string_view recordBytes(std::uint32_t record) const;
    // An index holds a hash of each record's value, not the value: a table of tens of
    // thousands of vehicles then costs 16 bytes a record, and the record a hash leads to is
    // read anyway once it is found.
    struct IndexEntry {
        std::uint64_t hash;
        std::uint32_t record;
        auto operator<=>(const IndexEntry&) const = default;
    };
    using Index = std::vector<IndexEntry>;
    const Index& indexOf(std::size_t field);
    static std::uint64_t hashOf(std::string_view value);
    [[noreturn]] void throwDamaged(const std::exception& damage) const;
    template <typename Function> decltype(auto) guarded(Function&& function) const;

    std::filesystem::path path_;
    std::optional<ReadOnlyFile> file_;
    std::optional<BlobFile> blobs_;
    Header header_;
    CodePageConverter converter_{1250};
    std::vector<Field> fields_;
    std::unordered_map<std::string, std::size_t> fieldsByName_;
    std::vector<DataBlock> blocks_;
    std::vector<std::uint32_t> blockStarts_; // number of the first record of each block
    std::uint32_t current_ = 0;
    bool atEnd_ = true;
    std::unordered_map<std::size_t, Index> indexes_;

    // The data block last read, kept for the records that follow.
    mutable std::size_t loadedBlock_ = SIZE_MAX;
    mutable std::string loadedBytes_;
};

} // namespace kobrenta::paradox
