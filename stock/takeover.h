#pragma once

// Taking over the export table of the dealer's earlier export module: a Paradox table dLumo.DB
// in the export table's directory, with the same 60 fields, whose marks and photo choices the
// dealer has kept up for months. When this program has no export table of its own yet, every
// row of the old table is copied into a new one as it stands, PORADI included, so that the
// first load merges the stock into the dealer's decisions instead of starting afresh. The old
// table is only read.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kobrenta {

inline constexpr std::string_view kOldTableName = "dLumo.DB";
// Where the old table goes when it shares its file with the new one (a file system that
// ignores letter case, as Windows shares do).
inline constexpr std::string_view kRenamedOldTableName = "dLumo_stary.DB";

// Beside the new table while a takeover that failed waits for its retry at the next start.
inline constexpr std::string_view kTakeoverPendingFileName = "dLumo_prevzeti.txt";

struct Takeover {
    std::size_t vehicles = 0;
    // The old table was renamed to kRenamedOldTableName first.
    bool renamed = false;
};

// Takes over the old table in `directory` when the export table there does not exist yet, or
// when the file of the export table's name holds a Paradox table (the old one, on a file
// system that ignores letter case: it is then renamed, with its .MB file, and taken over from
// there). `codePage` overrides the code page the old table's header declares. Nothing when
// there is nothing to take over. Throws Error naming the file and what is wrong when the old
// table cannot be read or has other fields, or cannot be renamed (then neither it nor its .MB
// file is); the new export table then stays empty, and the takeover is tried again at every
// start, replacing the rows the loads put into the new table meanwhile, until it succeeds or
// the dealer has marked a vehicle there.
std::optional<Takeover> takeOverOldTable(const std::filesystem::path& directory,
                                         std::optional<int> codePage);

} // namespace kobrenta
