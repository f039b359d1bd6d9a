#include "stock/paradox/blocks.h"

#include "stock/paradox/bytes.h"
#include "stock/paradox/damage.h"

#include <algorithm>

namespace kobrenta::paradox {
namespace {

std::uint32_t recordsInBlock(const Header& header, std::string_view head) {
    const auto lastRecordOffset = static_cast<std::int16_t>(le16(head, 4));
    if (lastRecordOffset < 0) {
        return 0; // an empty block
    }
    if (lastRecordOffset % header.recordSize != 0) {
        throw Damage("blok dat má nesprávnou délku obsahu");
    }
    const std::uint32_t records =
        static_cast<std::uint32_t>(lastRecordOffset) / header.recordSize + 1;
    if (kBlockHeadSize + std::uint64_t{records} * header.recordSize > header.blockSize) {
        throw Damage("blok dat má nesprávnou délku obsahu");
    }
    return records;
}

} // namespace

std::vector<DataBlock> readBlockChain(const Header& header, std::uint64_t fileSize,
                                      const BlockHeadReader& readBlockHead) {
    const std::uint64_t blocksInFile = (fileSize - header.headerSize) / header.blockSize;
    std::vector<bool> visited(std::min<std::uint64_t>(blocksInFile, 0xFFFF) + 1, false);
    std::vector<DataBlock> chain;
    std::uint64_t total = 0;
    for (std::uint16_t number = header.firstBlock; number != 0;) {
        if (number > blocksInFile) {
            throw Damage("řetěz datových bloků vede mimo soubor");
        }
        if (visited[number]) {
            throw Damage("řetěz datových bloků se zacyklil");
        }
        visited[number] = true;
        const std::uint64_t offset = header.headerSize + (number - 1ull) * header.blockSize;
        const std::string head = readBlockHead(offset);
        chain.push_back({offset, recordsInBlock(header, head)});
        total += chain.back().records;
        number = le16(head, 0);
    }
    if (total != header.recordCount) {
        throw Damage("hlavička udává " + std::to_string(header.recordCount) +
                     " záznamů, bloky dat jich obsahují " + std::to_string(total));
    }
    return chain;
}

} // namespace kobrenta::paradox
