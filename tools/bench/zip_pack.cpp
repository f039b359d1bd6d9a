// Packs one file into an archive the way a send does, for zip_pack.py to time.
//
//     bench_zip_pack FILE ARCHIVE
//
// The progress dialog and the window's event processing are stood in for by objects that
// only count their calls, so the time includes the callbacks a real pack makes. Prints the
// calls and the process's peak resident memory, its threads' included. Exit status 0 when
// the file was packed.

#include "base/cp1250.h"
#include "base/error.h"
#include "base/idle.h"
#include "transfer/zippacker.h"

#include <cstdio>
#include <sys/resource.h>

namespace {

class CountingProgress : public kobrenta::PackProgress {
public:
    void start(const std::string&) override {}
    void advance(double) override { ++calls; }
    void finish() noexcept override {}

    long calls = 0;
};

class CountingIdle : public kobrenta::Idle {
public:
    void idle() override { ++calls; }
    bool stopRequested() override { return false; }

    long calls = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE ARCHIVE\n", argv[0]);
        return 2;
    }
    CountingIdle idle;
    CountingProgress progress;
    kobrenta::ZipPacker packer(&idle, &progress);
    try {
        const kobrenta::PackOutcome outcome = packer.pack(argv[1], argv[2]);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%ld progress calls, %ld idle calls\n", progress.calls, idle.calls);
        std::printf("peak resident memory %ld kB\n", usage.ru_maxrss);
        if (outcome.result == kobrenta::PackResult::Refused) {
            std::fprintf(stderr, "%s\n", kobrenta::cp1250::toUtf8(outcome.refusal).c_str());
        }
        return outcome.result == kobrenta::PackResult::Packed ? 0 : 1;
    } catch (const kobrenta::Error& e) {
        std::fprintf(stderr, "%s\n", kobrenta::cp1250::toUtf8(e.what()).c_str());
        return 1;
    }
}
