#pragma once

// Small helpers that many tests share.

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace kobrenta::test {

// A Czech literal of the source (UTF-8) as the program holds it (windows-1250).
inline std::string cp(std::string_view utf8) {
    return cp1250::fromUtf8(utf8);
}

// The whole file; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path) {
    return readFile(path).value_or(std::string());
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in `dir` as the disk holds them, bytes without any conversion, sorted.
inline std::vector<std::string> fileNamesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The text of the Error that `action` throws; "(no error)" when it throws none.
inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

// For its scope, a write that would make any file longer than `bytes` fails (EFBIG), as on a
// full disk: a real failure of the write call, without filling a disk. Tests run on one
// thread, so the limit meets only the writes of the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

} // namespace kobrenta::test
