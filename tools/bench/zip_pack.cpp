// Packs one file into an archive the way a send does, for zip_pack.py to time.
//
//     bench_zip_pack FILE ARCHIVE
//
// The progress dialog is stood in for by one that only counts its calls, so the time
// includes the callbacks a real pack makes. Exit status 0 when the file was packed.

#include "app/consolefeedback.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "transfer/zippacker.h"

#include <cstdio>

namespace {

class CountingProgress : public kobrenta::PackProgress {
public:
    void start(const std::string&) override {}
    void advance(double) override { ++calls; }
    bool cancelRequested() override {
        ++calls;
        return false;
    }
    void finish() noexcept override {}

    long calls = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE ARCHIVE\n", argv[0]);
        return 2;
    }
    kobrenta::ConsoleFeedback feedback;
    CountingProgress progress;
    kobrenta::ZipPacker packer(feedback, "bench_zip_pack", &progress);
    try {
        const kobrenta::PackResult result = packer.pack(argv[1], argv[2]);
        std::printf("%ld progress calls\n", progress.calls);
        return result == kobrenta::PackResult::Packed ? 0 : 1;
    } catch (const kobrenta::Error& e) {
        std::fprintf(stderr, "%s\n", kobrenta::cp1250::toUtf8(e.what()).c_str());
        return 1;
    }
}
