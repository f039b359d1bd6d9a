#include "workflow/leftovers.h"

#include "base/paths.h"
#include "base/textfile.h"
#include "feed/feedwriter.h"
#include "feed/hostlisting.h"
#include "feed/photolists.h"
#include "stock/interchange.h"
#include "transfer/zippacker.h"
#include "workflow/sendlock.h"
#include "workflow/startup.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace kobrenta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kArchiveFileName = "prg.zip";

// Working files that only a running step may hold: each run writes them afresh.
constexpr std::array<std::string_view, 3> kWorkingFiles = {kInterchangeFileName,
                                                           kCredentialsFileName, kArchiveFileName};

// Files written through a temporary named after them with "." and six random characters
// (mkstemp): the feed, the photo lists and, by libzip, the archive.
constexpr std::array<std::string_view, 4> kStagedFiles = {kFeedFileName, kPhotoRecordsFileName,
                                                          kHostPhotoListFileName, kArchiveFileName};
constexpr std::size_t kRandomPart = 7; // "." and six characters

bool isStagingTemporary(const std::string& name) {
    for (const std::string_view staged : kStagedFiles) {
        if (name.size() == staged.size() + kRandomPart && name.starts_with(staged) &&
            name[staged.size()] == '.') {
            return true;
        }
    }
    return false;
}

bool isLeftoverTemporary(const fs::directory_entry& entry) {
    std::error_code ignored;
    return entry.is_regular_file(ignored) &&
           (isStagingTemporary(entry.path().filename().string()) ||
            isAbandonedTemporary(entry.path()));
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

void removeFrom(const fs::path& program) {
    for (const std::string_view name : kWorkingFiles) {
        removeQuietly(program / name);
    }
    std::error_code error;
    for (fs::directory_iterator it(program, error), end; !error && it != end; it.increment(error)) {
        if (isLeftoverTemporary(*it)) {
            removeQuietly(it->path());
        }
    }
    ZipPacker::removeAbandonedBackups(program / kArchiveFileName);
}

} // namespace

void removeLeftovers(const RunState& state, StepLock& lock) {
    lock.runAlone([&] {
        try {
            removeFrom(fsPath(state.directories.program));
        } catch (const std::exception&) {
            // Out of memory for a name: what is left stays for the next start.
        }
    });
}

} // namespace kobrenta
