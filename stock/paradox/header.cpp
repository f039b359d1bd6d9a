#include "stock/paradox/header.h"

#include "stock/paradox/bytes.h"
#include "stock/paradox/damage.h"

#include <numeric>

namespace kobrenta::paradox {
namespace {

// Offsets in the fixed part of the header.
constexpr std::size_t kRecordSize = 0x00;
constexpr std::size_t kHeaderSize = 0x02;
constexpr std::size_t kFileType = 0x04;
constexpr std::size_t kMaxTableSize = 0x05;
constexpr std::size_t kRecordCount = 0x06;
constexpr std::size_t kFirstBlock = 0x0E;
constexpr std::size_t kFieldCount = 0x21;
constexpr std::size_t kEncryption1 = 0x25;
constexpr std::size_t kFileVersionId = 0x39;
// Offsets in the data header that follows it from Paradox 4 on.
constexpr std::size_t kEncryption2 = 0x5C;
constexpr std::size_t kCodePage = 0x6A;
constexpr std::size_t kDataHeaderEnd = 0x78;

constexpr std::uint32_t kEncryptionInDataHeader = 0xFF00FF00;

int fileVersionFromId(std::uint8_t id) {
    if (id == 3) {
        return 30;
    }
    if (id == 4) {
        return 35;
    }
    if (id >= 5 && id <= 9) {
        return 40;
    }
    if (id == 10 || id == 11) {
        return 50;
    }
    if (id == 12) {
        return 70;
    }
    throw Unsupported("neznámá verze souboru Paradoxu (" + std::to_string(id) + ")");
}

void checkFixedPart(std::string_view bytes, std::uint64_t fileSize, const Header& header) {
    const std::uint8_t fileType = byteAt(bytes, kFileType);
    if (fileType != 0 && fileType != 2) {
        throw Unsupported("soubor není datová tabulka (typ " + std::to_string(fileType) + ")");
    }
    if (header.headerSize < kFixedHeaderSize || header.headerSize > fileSize) {
        throw Damage("velikost hlavičky nesouhlasí se souborem");
    }
    if (header.recordSize == 0 || header.recordSize > header.blockSize - 6) {
        throw Damage("velikost záznamu nesouhlasí s velikostí bloku");
    }
}

bool isEncrypted(std::string_view bytes, bool hasDataHeader) {
    const std::uint32_t first = le32(bytes, kEncryption1);
    if (first == kEncryptionInDataHeader) {
        return hasDataHeader && le32(bytes, kEncryption2) != 0;
    }
    return first != 0;
}

// The record size each type must have; 0 where the field list gives it.
std::uint16_t fixedSizeOf(FieldType type) {
    switch (type) {
    case FieldType::Short:
        return 2;
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoIncrement:
        return 4;
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp:
        return 8;
    case FieldType::Logical:
        return 1;
    case FieldType::Bcd:
        return 17;
    default:
        return 0;
    }
}

bool isKnownType(std::uint8_t code) {
    switch (static_cast<FieldType>(code)) {
    case FieldType::Alpha:
    case FieldType::Date:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Logical:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FormattedMemo:
    case FieldType::Ole:
    case FieldType::Graphic:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::AutoIncrement:
    case FieldType::Bcd:
    case FieldType::Bytes:
        return true;
    }
    return false;
}

Field parseFieldInfo(std::uint8_t code, std::uint8_t size) {
    if (!isKnownType(code)) {
        throw Damage("neznámý typ pole (" + std::to_string(code) + ")");
    }
    Field field;
    field.type = static_cast<FieldType>(code);
    field.size = size;
    if (field.type == FieldType::Bcd) {
        field.size = 17;
        field.decimals = size;
    }
    const std::uint16_t fixed = fixedSizeOf(field.type);
    const std::uint16_t minimum = isBlobType(field.type) ? 10 : 1;
    if ((fixed != 0 && field.size != fixed) || field.size < minimum) {
        throw Damage("pole typu " + std::string(1, typeLetter(field.type)) +
                     " má nesprávnou délku " + std::to_string(size));
    }
    return field;
}

std::vector<Field> parseFieldInfos(std::string_view bytes, std::size_t at, std::uint16_t count) {
    std::vector<Field> fields;
    std::uint16_t offset = 0;
    for (std::uint16_t i = 0; i < count; ++i, at += 2) {
        fields.push_back(parseFieldInfo(byteAt(bytes, at), byteAt(bytes, at + 1)));
        fields.back().offset = offset;
        offset = static_cast<std::uint16_t>(offset + fields.back().size);
    }
    return fields;
}

void parseFieldNames(std::string_view bytes, std::size_t at, std::vector<Field>& fields) {
    for (Field& field : fields) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos) {
            throw Damage("jména polí přesahují hlavičku");
        }
        field.name = std::string(bytes.substr(at, end - at));
        at = end + 1;
    }
}

void checkRecordSize(const Header& header) {
    const std::size_t sum =
        std::accumulate(header.fields.begin(), header.fields.end(), std::size_t{0},
                        [](std::size_t total, const Field& f) { return total + f.size; });
    if (sum != header.recordSize) {
        throw Damage("délky polí nesouhlasí s velikostí záznamu");
    }
}

} // namespace

char typeLetter(FieldType type) {
    switch (type) {
    case FieldType::Alpha:
        return 'A';
    case FieldType::Date:
        return 'D';
    case FieldType::Short:
        return 'S';
    case FieldType::Long:
        return 'I';
    case FieldType::Money:
        return '$';
    case FieldType::Number:
        return 'N';
    case FieldType::Logical:
        return 'L';
    case FieldType::Memo:
        return 'M';
    case FieldType::Blob:
        return 'B';
    case FieldType::FormattedMemo:
        return 'F';
    case FieldType::Ole:
        return 'O';
    case FieldType::Graphic:
        return 'G';
    case FieldType::Time:
        return 'T';
    case FieldType::Timestamp:
        return '@';
    case FieldType::AutoIncrement:
        return '+';
    case FieldType::Bcd:
        return '#';
    case FieldType::Bytes:
        return 'Y';
    }
    return '?';
}

bool isBlobType(FieldType type) {
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::FormattedMemo ||
           type == FieldType::Ole || type == FieldType::Graphic;
}

std::uint16_t declaredHeaderSize(std::string_view fixedPart) {
    if (fixedPart.size() < kFixedHeaderSize) {
        throw Damage("soubor je kratší než hlavička tabulky");
    }
    return le16(fixedPart, kHeaderSize);
}

Header parseHeader(std::string_view bytes, std::uint64_t fileSize) {
    Header header;
    header.recordSize = le16(bytes, kRecordSize);
    header.headerSize = declaredHeaderSize(bytes);
    const std::uint8_t maxTableSize = byteAt(bytes, kMaxTableSize);
    if (maxTableSize < 1 || maxTableSize > 32) {
        throw Damage("neplatná velikost bloku");
    }
    header.blockSize = maxTableSize * 1024u;
    header.recordCount = le32(bytes, kRecordCount);
    header.firstBlock = le16(bytes, kFirstBlock);
    header.fileVersion = fileVersionFromId(byteAt(bytes, kFileVersionId));
    checkFixedPart(bytes, fileSize, header);
    if (bytes.size() < header.headerSize) {
        throw Damage("soubor je kratší než hlavička tabulky");
    }
    bytes = bytes.substr(0, header.headerSize);

    const bool hasDataHeader = header.fileVersion >= 40;
    if (isEncrypted(bytes, hasDataHeader)) {
        throw Unsupported("tabulka je chráněna heslem, program ji neumí číst");
    }
    if (hasDataHeader) {
        header.codePage = le16(bytes, kCodePage);
    }
    const std::uint16_t fieldCount = le16(bytes, kFieldCount);
    if (fieldCount == 0) {
        throw Damage("tabulka nemá žádné pole");
    }

    std::size_t at = hasDataHeader ? kDataHeaderEnd : kFixedHeaderSize;
    header.fields = parseFieldInfos(bytes, at, fieldCount);
    at += fieldCount * 2u + 4u + fieldCount * 4u; // field infos, table name and name pointers
    at += header.fileVersion >= 70 ? 261 : 79;    // the table name
    if (at > bytes.size()) {
        throw Damage("jména polí přesahují hlavičku");
    }
    parseFieldNames(bytes, at, header.fields);
    checkRecordSize(header);
    return header;
}

} // namespace kobrenta::paradox
