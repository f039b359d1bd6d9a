#include "controls/fieldformat.h"

#include "base/cp1250.h"

#include <array>

namespace kobrenta {
namespace {

struct Mask {
    std::string_view field;
    int digits;
    const char* unit; // UTF-8, with its blanks
};

// A masked value keeps its digits only; the unit follows after the mask's blanks. A value
// with fewer digits than the mask is shown without padding.
constexpr std::array kMasks{
    Mask{"NAJETO", 7, "  km"},
    Mask{"CENA_VOZIDLA", 7, "  Kč"},
    Mask{"VYKON", 3, "  kW"},
    Mask{"OBSAH", 4, " cm3"},
};

const Mask* maskOf(std::string_view field) {
    for (const Mask& mask : kMasks) {
        if (mask.field == field) {
            return &mask;
        }
    }
    return nullptr;
}

QString masked(const Mask& mask, const std::string& stored) {
    QString digits;
    for (char c : stored) {
        if (c >= '0' && c <= '9' && digits.size() < mask.digits) {
            digits += QLatin1Char(c);
        }
    }
    if (digits.isEmpty()) {
        return {};
    }
    return digits + QString::fromUtf8(mask.unit);
}

} // namespace

QString toQString(const std::string& cp1250Text) {
    return QString::fromStdString(cp1250::toUtf8(cp1250Text));
}

std::string fromQString(const QString& text) {
    return cp1250::fromUtf8(text.toStdString());
}

QString displayText(std::string_view field, const std::string& stored) {
    if (const Mask* mask = maskOf(field)) {
        return masked(*mask, stored);
    }
    return toQString(stored);
}

Qt::Alignment fieldAlignment(std::string_view field) {
    if (maskOf(field) != nullptr || field == "DATUM_VYROBY") {
        return Qt::AlignRight | Qt::AlignVCenter;
    }
    if (field == "OZNACENO" || field == "ODESLI_FOTO") {
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace kobrenta
