#pragma once

// Export tables of the earlier export module, as it wrote them: the Paradox table dLumo.DB
// with the 60 fields of the export record, written with pxlib.

#include "store/exportrecord.h"
#include "tools/pxwrite/pxwrite.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kobrenta::test {

// The 60 fields as the earlier module created them.
inline std::vector<pxwrite::Field> oldFields() {
    std::vector<pxwrite::Field> fields;
    for (const ExportField& field : exportFields()) {
        switch (field.kind) {
        case FieldKind::AutoNumber:
            fields.push_back({std::string(field.name), pxwrite::Type::AutoIncrement, 0});
            break;
        case FieldKind::Text:
            fields.push_back(
                {std::string(field.name), pxwrite::Type::Alpha, static_cast<int>(field.width)});
            break;
        case FieldKind::Memo:
            fields.push_back({std::string(field.name), pxwrite::Type::Memo, 20});
            break;
        case FieldKind::Logical:
            fields.push_back({std::string(field.name), pxwrite::Type::Logical, 0});
            break;
        }
    }
    return fields;
}

// An old row: its PORADI and the fields it holds by name (windows-1250); logical fields as
// "True" or "False", any field left out is blank.
struct OldRow {
    std::int32_t poradi;
    std::map<std::string, std::string> values;
};

inline pxwrite::Record recordOf(const OldRow& row) {
    pxwrite::Record record;
    for (const ExportField& field : exportFields()) {
        const auto value = row.values.find(std::string(field.name));
        if (field.kind == FieldKind::AutoNumber) {
            record.emplace_back(row.poradi);
        } else if (value == row.values.end()) {
            record.emplace_back(pxwrite::Blank{});
        } else if (field.kind == FieldKind::Logical) {
            record.emplace_back(value->second == "True");
        } else {
            record.emplace_back(value->second);
        }
    }
    return record;
}

inline void writeOldTable(const std::filesystem::path& file, const std::vector<OldRow>& rows) {
    std::vector<pxwrite::Record> records;
    for (const auto& row : rows) {
        records.push_back(recordOf(row));
    }
    pxwrite::writeTable(file, oldFields(), records);
}

} // namespace kobrenta::test
