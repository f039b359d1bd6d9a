#pragma once

// The chain of data blocks of a table: which blocks hold records, in table order, and how
// many records each holds. Walked once when the table is opened; a chain that loops, leaves
// the file or disagrees with the header's record count is damage.

#include "stock/paradox/header.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kobrenta::paradox {

struct DataBlock {
    std::uint64_t offset = 0;  // of the block in the file
    std::uint32_t records = 0; // live records in it
};

// `readBlockHead(offset)` gives the 6 bytes at the start of the block at `offset`.
using BlockHeadReader = std::function<std::string(std::uint64_t offset)>;

std::vector<DataBlock> readBlockChain(const Header& header, std::uint64_t fileSize,
                                      const BlockHeadReader& readBlockHead);

// Size of the block header that precedes the records.
constexpr std::size_t kBlockHeadSize = 6;

} // namespace kobrenta::paradox
