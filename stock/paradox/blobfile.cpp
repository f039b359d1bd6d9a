/*
 * Reads the memo and blob values that a table field points to in an .MB file. blobValue parses the
 * field's pointer and answers short values from the field's own bytes; longer ones come from
 * BlobFile::read. That method splits the pointer's offset into a 4096-byte-aligned block and an
 * index, then reads either a whole single-value block or one slot of a shared block. Each type
 * byte and size the file gives is checked against the pointer before a value is cut out, and any
 * mismatch throws Damage.
 */
#include "stock/paradox/blobfile.h"

#include "stock/paradox/bytes.h"
#include "stock/paradox/damage.h"

namespace kobrenta::paradox {
namespace {

constexpr std::uint64_t kChunkSize = 4096;
constexpr std::uint8_t kSingleBlock = 2;
constexpr std::uint8_t kSlotBlock = 3;
constexpr unsigned kSingleIndex = 0xFF;
constexpr unsigned kSlotCount = 64;
constexpr std::size_t kSingleHeadSize = 9;
constexpr std::size_t kSlotTable = 12;
constexpr std::size_t kSlotEntrySize = 5;
constexpr std::size_t kGraphicPrefix = 8;

[[noreturn]] void throwBadPointer() {
    throw Damage("odkaz na hodnotu memo nebo blob neodpovídá souboru .MB");
}

} // namespace

std::string BlobFile::read(const BlobPointer& pointer) const {
    // The low byte picks the value within the block and the rest is the block's offset: 0x2003
    // gives block 0x2000 and slot 3.
    const std::uint64_t blockOffset = pointer.offset & 0xFFFFFF00u;
    const unsigned index = pointer.offset & 0xFFu;
    if (blockOffset == 0 || blockOffset % kChunkSize != 0 || blockOffset >= file_.size()) {
        throwBadPointer();
    }
    return index == kSingleIndex ? readSingle(blockOffset, pointer.length)
                                 : readSlot(blockOffset, index, pointer.length);
}

std::string BlobFile::readSingle(std::uint64_t blockOffset, std::uint32_t length) const {
    const std::string head = file_.read(blockOffset, kSingleHeadSize);
    // Byte 0 is the block type, bytes 1–2 its size in chunks, and bytes 3–6 the value's length,
    // which must equal the pointer's and fit after the 9-byte head.
    const std::uint64_t blockBytes = le16(head, 1) * kChunkSize;
    if (byteAt(head, 0) != kSingleBlock || le32(head, 3) != length ||
        kSingleHeadSize + std::uint64_t{length} > blockBytes) {
        throwBadPointer();
    }
    return file_.read(blockOffset + kSingleHeadSize, length);
}

std::string BlobFile::readSlot(std::uint64_t blockOffset, unsigned slot,
                               std::uint32_t length) const {
    const std::string block = file_.read(blockOffset, kChunkSize);
    if (slot >= kSlotCount || byteAt(block, 0) != kSlotBlock) {
        throwBadPointer();
    }
    // The 64 five-byte entries start at offset 12: the first byte is the start in paragraphs, the
    // second the paragraph count.
    const std::size_t entry = kSlotTable + slot * kSlotEntrySize;
    const std::size_t start = byteAt(block, entry) * std::size_t{16};
    // With 3 paragraphs only lengths 33 to 48 pass, and a start inside the 332-byte table is
    // refused.
    const std::size_t paragraphs = byteAt(block, entry + 1);
    // The slot holds `paragraphs` 16-byte paragraphs, the last one partly.
    if (start < kSlotTable + kSlotCount * kSlotEntrySize || paragraphs == 0 ||
        length > paragraphs * 16 || length <= (paragraphs - 1) * 16 ||
        start + length > block.size()) {
        throwBadPointer();
    }
    return block.substr(start, length);
}

std::string blobValue(FieldType type, std::string_view fieldBytes, const BlobFile* blobs) {
    const BlobPointer pointer = parseBlobPointer(fieldBytes);
    // Empty and leader-sized values never reach the .MB file, so a null `blobs` is accepted for
    // them.
    if (pointer.length == 0) {
        return "";
    }
    if (pointer.length <= pointer.leader.size()) {
        return std::string(pointer.leader.substr(0, pointer.length));
    }
    if (blobs == nullptr) {
        throw Damage("chybí soubor .MB s hodnotami memo");
    }
    std::string value = blobs->read(pointer);
    if (type != FieldType::Graphic) {
        return value;
    }
    // A graphic value drops its 8-byte prefix; a shorter value counts as a bad pointer.
    if (value.size() < kGraphicPrefix) {
        throwBadPointer();
    }
    return value.substr(kGraphicPrefix);
}

} // namespace kobrenta::paradox
