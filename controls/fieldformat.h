#pragma once

// How the vehicle query's fields read wherever they are shown (grid and detail panel): the
// display masks of the mileage, price, power and volume, and each field's alignment.

#include <QString>
#include <Qt>
#include <string_view>

namespace kobrenta {

// The shown form of a field's stored windows-1250 text.
QString displayText(std::string_view field, const std::string& stored);

// Where a field's value sits in its cell or label.
Qt::Alignment fieldAlignment(std::string_view field);

// A windows-1250 text of the core as the window shows it.
QString toQString(const std::string& cp1250Text);
// A text of the window as the core holds it (windows-1250).
std::string fromQString(const QString& text);

} // namespace kobrenta
