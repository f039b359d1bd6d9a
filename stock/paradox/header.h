#pragma once

// The header of a Paradox data table (.DB, Paradox 3 to 7): sizes, the data-block chain's
// start, the declared code page and the field list with each field's place in a record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta::paradox {

// The field types as the file codes them.
enum class FieldType : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoIncrement = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// The letter Paradox shows for a type ("A", "N", "$", ...).
char typeLetter(FieldType type);

// Whether the value lives in a blob (a leader in the record, the rest in the .MB file).
bool isBlobType(FieldType type);

struct Field {
    std::string name; // as stored, in the table's code page
    FieldType type = FieldType::Alpha;
    std::uint16_t size = 0;    // bytes in the record
    std::uint16_t offset = 0;  // from the start of the record
    std::uint8_t decimals = 0; // BCD only
};

struct Header {
    std::uint16_t recordSize = 0;
    std::uint16_t headerSize = 0;
    std::uint32_t blockSize = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t firstBlock = 0;
    int fileVersion = 0; // 30, 35, 40, 50 or 70
    int codePage = 0;    // 0 when the header declares none (Paradox 3)
    std::vector<Field> fields;
};

// Parses and checks the whole header (`bytes`: the first declaredHeaderSize bytes of a file
// of `fileSize` bytes). Throws Damage, or Unsupported for a sound file the reader does not
// handle.
Header parseHeader(std::string_view bytes, std::uint64_t fileSize);

// The part of the header that every table has, and the header size it declares (bytes 2-3),
// which tells how much to read for parseHeader. Throws Damage when `fixedPart` is short.
constexpr std::size_t kFixedHeaderSize = 0x58;
std::uint16_t declaredHeaderSize(std::string_view fixedPart);

} // namespace kobrenta::paradox
