#pragma once

// The benchmarks' export table: marked vehicles, each with six shown photos of incompressible
// bytes (as a JPEG's are) behind a JPEG's first bytes, the photos shared round-robin when there
// are more vehicles.

#include <filesystem>

namespace kobrenta::bench {

inline constexpr int kPhotosPerVehicle = 6;
inline constexpr std::size_t kPhotoBytes = 300'000;

// Writes `count` photos below `dir`/photos, and all of them concatenated to `dir`/all.bin.
void writePhotos(const std::filesystem::path& dir, int count);

// An export table of `vehicles` marked vehicles in `programDir`, with the photos of `photoDir`.
void writeTable(const std::filesystem::path& programDir, const std::filesystem::path& photoDir,
                int vehicles, int photos);

// Writes prg.ddd in `programDir` from its export table, every photo embedded.
void writeFeedIn(const std::filesystem::path& programDir);

} // namespace kobrenta::bench
