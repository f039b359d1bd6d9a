// libFuzzer target of the Paradox reader. An input is a table and its .MB file: the first
// four bytes (little endian, modulo the rest's size) give the length of the table part.
// The reader must read every value and build a locate index, or throw kobrenta::Error.

#include "base/error.h"
#include "stock/paradox/table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The folder for the two files of an input; removed when the fuzzer ends its run (it exits
// normally then), left for a look when an input crashed it.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("kobrenta-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& folder() {
    static const ScratchFolder scratch;
    return scratch.path();
}

void write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void readEverything(const std::filesystem::path& path) {
    kobrenta::paradox::Table table(path);
    for (table.first(); !table.atEnd(); table.next()) {
        for (std::size_t i = 0; i < table.fields().size(); ++i)
            table.text(i);
    }
    table.locate(table.fields().front().name, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::uint32_t split =
        data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    const std::size_t tableSize = split % (size - 4 + 1);
    write(folder() / "T.DB", data + 4, tableSize);
    write(folder() / "T.MB", data + 4 + tableSize, size - 4 - tableSize);
    try {
        readEverything(folder() / "T.DB");
    } catch (const kobrenta::Error&) {
    }
    return 0;
}
