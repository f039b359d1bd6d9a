#pragma once

// The .MB file of a table: the memo and blob values that do not fit into their record.
// A value lives either alone in a run of 4 KB blocks (slot index 0xFF in the pointer) or in
// one of the 64 slots of a block shared by small values.

#include "stock/paradox/readonlyfile.h"
#include "stock/paradox/values.h"

#include <string>

namespace kobrenta::paradox {

class BlobFile {
public:
    explicit BlobFile(ReadOnlyFile file)
        : file_(std::move(file)) {}

    // The value `pointer` points to (its whole length, as stored). Throws Damage when the
    // pointer leads outside the file or to a block that does not hold it.
    std::string read(const BlobPointer& pointer) const;

    const std::filesystem::path& path() const { return file_.path(); }

private:
    std::string readSingle(std::uint64_t blockOffset, std::uint32_t length) const;
    std::string readSlot(std::uint64_t blockOffset, unsigned slot, std::uint32_t length) const;

    ReadOnlyFile file_;
};

// The whole value of a blob field, from its record when it fits into the leader and from
// `blobs` otherwise (a graphic without the 8 bytes stored before the picture). Throws
// Damage, also when the value is in the .MB and `blobs` is null (no .MB file).
std::string blobValue(FieldType type, std::string_view fieldBytes, const BlobFile* blobs);

} // namespace kobrenta::paradox
