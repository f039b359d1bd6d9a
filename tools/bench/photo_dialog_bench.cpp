// Opening the photo dialog on a vehicle with six 4000 x 3000 JPEG photos, against decoding
// the same six files at full size with libjpeg: the first opening with an empty thumbnail
// cache (decoding and writing the thumbnails) and the second with the cache warm, and as a
// yardstick an opening with no usable cache, as the dialog opened before it had one.
// Alternating rounds; prints the medians and their ratios. The cache lies in a scratch
// $XDG_CACHE_HOME. Usage: bench_photo_dialog [rounds]  (runs offscreen by itself)

#include "base/paths.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "ui/messageboxes.h"
#include "ui/photodialog.h"
#include "ui/picture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

using namespace kobrenta;
using Clock = std::chrono::steady_clock;

class Silent : public WindowFeedback {
public:
    void inform(const std::string&, const std::string&, TextAlign) override {}
    void warn(const std::string&, const std::string&, TextAlign) override {}
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    bool ask(const Question&) override { return true; }
    void setBusy(bool) override {}
    void idle() override {}
    bool stopRequested() override { return false; }
    void reportError(const std::string& text) override {
        std::fprintf(stderr, "error: %s\n", text.c_str());
        std::exit(1);
    }
    bool confirm(const std::string&) override { return true; }
};

double millisecondsOf(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The baseline: libjpeg's plain full-size decode with its default settings.
void decodeFullSize(const std::filesystem::path& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(std::size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(stream);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A camera-like photo: smooth shading, fine structure and sensor grain, so the file carries
// about as much entropy-coded data as a real 12-megapixel photo (a few megabytes).
QImage cameraLikePicture(int seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-14, 14);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double shade = 90 + 60 * std::sin(x / 310.0 + seed) * std::cos(y / 270.0);
            const double detail = 25 * std::sin(x / 7.0) * std::sin(y / 11.0 + seed);
            const int base = static_cast<int>(shade + detail);
            line[x] = qRgb(std::clamp(base + grain(random) + 30, 0, 255),
                           std::clamp(base + grain(random), 0, 255),
                           std::clamp(base + grain(random) - 20, 0, 255));
        }
    }
    return image;
}

std::vector<std::filesystem::path> writePhotos(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= 6; ++i) {
        files.push_back(dir / ("photo" + std::to_string(i) + ".jpg"));
        cameraLikePicture(i).save(QString::fromStdString(files.back().string()), "JPEG", 90);
    }
    std::printf("photo file size: %.1f MB\n", double(std::filesystem::file_size(files[0])) / 1e6);
    return files;
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    QTemporaryDir scratch;
    const std::filesystem::path dir = scratch.path().toStdString();
    const auto photos = writePhotos(dir);
    ExportTable table(dir);
    VehicleQuery query(table);
    query.open();
    query.append();
    for (std::size_t i = 0; i < photos.size(); ++i) {
        query.setText("FOTO" + std::to_string(i + 1), fromFsPath(photos[i]));
    }
    query.post();
    // The dialog reads $XDG_CACHE_HOME when it is made: one dialog with a cache, one whose
    // cache folder is a regular file, which opens as the dialog did before it had a cache.
    const std::filesystem::path cacheHome = dir / "cache";
    const std::filesystem::path blocked = dir / "blocked";
    std::ofstream(blocked) << "no folder";
    Silent feedback;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(blocked.string()));
    PhotoDialog uncachedDialog(feedback);
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.string()));
    PhotoDialog dialog(feedback);
    std::vector<double> closing;
    // The opening lasts until the dialog has painted its pictures; the closing after it
    // writes the vehicle's count of chosen photos to the export table (a commit and its
    // sync), the same whatever the pictures cost, and is timed apart.
    const auto open = [&](PhotoDialog& which) {
        const auto start = Clock::now();
        Clock::time_point painted;
        QTimer::singleShot(0, &which, [&] {
            which.grab();
            painted = Clock::now();
            which.close();
        });
        which.openFor(query);
        closing.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - painted).count());
        return std::chrono::duration<double, std::milli>(painted - start).count();
    };
    std::vector<double> uncached;
    std::vector<double> cold;
    std::vector<double> warm;
    std::vector<double> fullDecode;
    std::vector<double> scaled;
    for (int round = 0; round < rounds; ++round) {
        uncached.push_back(open(uncachedDialog));
        std::filesystem::remove_all(cacheHome);
        cold.push_back(open(dialog));
        warm.push_back(open(dialog));
        scaled.push_back(millisecondsOf([&] {
            for (const auto& photo : photos) {
                loadJpeg(photo, PhotoDialog::kPictureSize);
            }
        }));
        fullDecode.push_back(millisecondsOf([&] {
            for (const auto& photo : photos) {
                decodeFullSize(photo);
            }
        }));
    }
    const double first = median(cold);
    const double second = median(warm);
    const double full = median(fullDecode);
    std::printf("scaled decode alone %.1f ms\n", median(scaled));
    std::printf("photo dialog, six 4000x3000 JPEGs (medians of %d): opening without a cache "
                "%.1f ms; first opening, cache cold %.1f ms; second opening, cache warm %.1f ms; "
                "full decode %.1f ms; closing %.1f ms\n",
                rounds, median(uncached), first, second, full, median(closing));
    std::printf("full decode / without a cache = %.1f, full decode / first opening = %.1f "
                "(target >= 1.4), full decode / second opening = %.1f (target >= 20)\n",
                full / median(uncached), full / first, full / second);
    return 0;
}
