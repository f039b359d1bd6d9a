#pragma once

// Helpers of the reader's tests: a temporary folder, Czech texts in windows-1250, and small
// tables written with pxlib.

#include "app/cp1250.h"
#include "tools/pxwrite/pxwrite.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kobrenta::testing {

class TempFolder {
public:
    std::filesystem::path path() const { return dir_.path().toStdString(); }
    std::filesystem::path operator/(const std::string& name) const { return path() / name; }

private:
    QTemporaryDir dir_;
};

inline std::string cp(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Vehicles in the shape of the host program's intake table: an order number, a make with
// Czech letters, a price, a date, a logical and a memo that goes to the .MB file.
inline std::filesystem::path writeVehicles(const std::filesystem::path& path, int count) {
    using namespace pxwrite;
    const std::vector<Field> fields = {
        {"CIS_ZAK", Type::Alpha, 15},  {"ZNACKA_VOZIDLA", Type::Alpha, 30},
        {"Prodej_Cena", Type::Number}, {"PROVOZ_OD", Type::Date},
        {"METALIZA", Type::Logical},   {"Fotky", Type::Memo, 15}};
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        const std::string photos =
            "Foto\\" + std::to_string(i) + "_1.jpg\r\nFoto\\" + std::to_string(i) + "_2.jpg";
        records.push_back({std::to_string(1000 + i), cp("Škoda Octavia žluťoučký kůň"),
                           100000.0 + i, Date{2004, 3, 1 + i % 28}, i % 2 == 0, photos});
    }
    writeTable(path, fields, records);
    return path;
}

} // namespace kobrenta::testing
