#pragma once

// The one place where the feed reads the fields of a vehicle, so that a change in how the
// export record names its fields touches nothing else of the feed.

#include "stock/exportrecord.h"

#include <string>
#include <string_view>

namespace kobrenta::vehicle {

inline std::string text(const ExportRecord& record, std::string_view field) {
    return record.text(field);
}

inline bool isYes(const ExportRecord& record, std::string_view field) {
    return record.isYes(field);
}

} // namespace kobrenta::vehicle
