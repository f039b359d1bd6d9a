/*
 * Builds the benchmark fixtures. writePhotos writes photo files of seeded pseudo-random bytes that
 * begin like a JPEG, plus their concatenation. writeTable fills an export table with marked
 * vehicles whose photo fields name those files. writeFeedIn then writes the feed from that table,
 * so photos and table must exist before it runs.
 */
#include "tools/bench/markedstock.h"

#include "feed/feedwriter.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"

#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace kobrenta::bench {

namespace fs = std::filesystem;

namespace {

fs::path photoPath(const fs::path& dir, int index) {
    return dir / "photos" / ("photo" + std::to_string(index) + ".jpg");
}

} // namespace

void writePhotos(const fs::path& dir, int count) {
    fs::create_directories(dir / "photos");
    // The fixed seed makes every run write the same bytes.
    std::mt19937_64 random(42);
    std::string bytes(kPhotoBytes, '\0');
    std::ofstream all(dir / "all.bin", std::ios::binary);
    for (int i = 0; i < count; ++i) {
        // kPhotoBytes (300,000) is a multiple of 8, so the loop fills the whole buffer.
        for (std::size_t b = 0; b + 8 <= bytes.size(); b += 8) {
            const std::uint64_t value = random();
            std::memcpy(bytes.data() + b, &value, 8);
        }
        bytes.replace(0, 3, "\xff\xd8\xff"); // the writer embeds nothing but a JPEG
        std::ofstream(photoPath(dir, i), std::ios::binary).write(bytes.data(), kPhotoBytes);
        // all.bin gets each photo's bytes in file order, the same input the feed embeds.
        all.write(bytes.data(), kPhotoBytes);
    }
}

void writeTable(const fs::path& programDir, const fs::path& photoDir, int vehicles, int photos) {
    fs::create_directories(programDir);
    ExportTable table(programDir);
    VehicleQuery query(table);
    query.open();
    for (int v = 0; v < vehicles; ++v) {
        query.append();
        query.setText("CJ", "B" + std::to_string(v));
        query.setText("ZNACKA", "Skoda");
        query.setText("VYBAVA_XML", "12;40;7;");
        query.setYes("OZNACENO", true);
        for (int slot = 1; slot <= kPhotosPerVehicle; ++slot) {
            // Takes photos round-robin and needs photos > 0. With 1,800 photos, vehicle 300 slot 1
            // gets (1800 + 0) % 1800 = 0.
            const int photo = (v * kPhotosPerVehicle + slot - 1) % photos;
            query.setText("FOTO" + std::to_string(slot), photoPath(photoDir, photo).string());
            query.setYes("ZOB_FOTO" + std::to_string(slot), true);
        }
        query.post();
    }
}

void writeFeedIn(const fs::path& programDir) {
    ExportTable table(programDir);
    VehicleQuery query(table);
    query.open();
    FeedInput input;
    input.settings = {"bench", "heslo", false, false};
    input.clientName = "Bench";
    input.photoBaseUrl = "http://127.0.0.1/foto/";
    input.programDir = programDir.string() + "/";
    writeFeed(markedRows(query), input);
}

} // namespace kobrenta::bench
