#pragma once

// Helpers of the reader's tests: the shared test helpers, and small tables written with
// pxlib.

#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "tools/pxwrite/pxwrite.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kobrenta::test {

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

} // namespace kobrenta::test
