/*
 * Defines the 60 export fields in table order and a record that stores one row's values by field
 * index. Name lookups go through a map built once from the field list, with a retry in upper case.
 * Each by-name accessor of ExportRecord first resolves the index and then branches on the field's
 * kind: texts and memos live in texts_, logical values in flags_, and PORADI in poradi_. Writing
 * enforces each kind's rules (cutting, parsing, refusing PORADI) and reports a breach by throwing
 * Error.
 */
#include "stock/exportrecord.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kobrenta {
namespace {

constexpr ExportField text(std::string_view name, std::size_t width) {
    return {name, FieldKind::Text, width, width};
}
// Photo paths are declared 130 wide in the table, but setText keeps only their first 100
// characters.
constexpr ExportField photo(std::string_view name) {
    return {name, FieldKind::Text, 130, 100};
}
// Kinds without a width carry 0 in both width slots.
constexpr ExportField memo(std::string_view name) {
    return {name, FieldKind::Memo, 0, 0};
}
constexpr ExportField logical(std::string_view name) {
    return {name, FieldKind::Logical, 0, 0};
}

// Each position is the field's index into texts_ and flags_, and the table code binds and reads
// columns by the same index, so moving an entry shifts every column after it.
constexpr std::array<ExportField, kExportFieldCount> kFields = {{
    {"PORADI", FieldKind::AutoNumber, 0, 0},
    text("CJ", 20),
    text("ALIAS", 15),
    text("ZNACKA_TYP", 45),
    text("DRUH_VOZIDLA", 25),
    text("ZNACKA", 20),
    text("MODEL", 20),
    text("TYP", 25),
    text("BARVA_XML", 25),
    text("BARVA", 25),
    text("STAT_XML", 10),
    text("STAT", 20),
    text("PALIVO_XML", 15),
    text("PALIVO", 20),
    text("OZNACENI_KM", 10),
    text("NAJETO", 8),
    text("DATUM_VYROBY_XML", 15),
    text("DATUM_VYROBY", 10),
    text("PRV_MAJITEL", 5),
    text("SERVIS_KN", 5),
    text("LPG", 5),
    text("METALIZA", 5),
    text("STK_DO_XML", 12),
    text("STK_DO", 12),
    text("STAV_VOZIDLA_XML", 20),
    text("STAV_VOZIDLA", 25),
    text("CENA_VOZIDLA", 10),
    text("CENA_MENA", 10),
    text("POZNAMKA", 255),
    memo("VYBAVA_XML"),
    memo("VYBAVA"),
    text("VYBAVA_DO_POZNAMKY", 255),
    photo("FOTO1"),
    photo("FOTO2"),
    photo("FOTO3"),
    photo("FOTO4"),
    photo("FOTO5"),
    photo("FOTO6"),
    text("VYKON", 6),
    text("OBSAH", 6),
    text("CELK_HMOTNOST", 6),
    logical("OZNACENO"),
    logical("ZOB_FOTO1"),
    logical("ZOB_FOTO2"),
    logical("ZOB_FOTO3"),
    logical("ZOB_FOTO4"),
    logical("ZOB_FOTO5"),
    logical("ZOB_FOTO6"),
    text("PRIJEM_DNE", 15),
    text("ODESLI_FOTO", 3),
    text("REZERVA1", 255),
    text("REZERVA2", 255),
    text("REZERVA3", 255),
    text("REZERVA4", 255),
    text("REZERVA5", 255),
    text("REZERVA6", 100),
    text("REZERVA7", 100),
    text("REZERVA8", 100),
    text("REZERVA9", 100),
    text("REZERVA10", 100),
}};

// Only a to z are raised, by subtracting 32, so "poradi" becomes "PORADI"; bytes above ASCII, such
// as windows-1250 letters, pass unchanged.
std::string asciiUpper(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return upper;
}

// Built on the first call and then shared; its keys view the string literals in kFields, which
// live for the whole program.
const std::unordered_map<std::string_view, std::size_t>& fieldIndexByName() {
    static const auto byName = [] {
        std::unordered_map<std::string_view, std::size_t> map;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            map.emplace(kFields[i].name, i);
        }
        return map;
    }();
    return byName;
}

[[noreturn]] void fieldError(std::string_view name, std::string_view problem) {
    throw Error(cp1250::fromUtf8("Pole " + std::string(name) + " exportní tabulky " +
                                 std::string(problem)));
}

// Empty means blank and gives nullopt, not false; any other value outside the four accepted ones
// throws.
std::optional<bool> parseLogical(std::string_view name, std::string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    if (value == "True" || value == "1") {
        return true;
    }
    if (value == "False" || value == "0") {
        return false;
    }
    fieldError(name, "přijímá jen hodnoty ano a ne, ne „" + cp1250::toUtf8(value) + "“.");
}

} // namespace

std::span<const ExportField> exportFields() {
    return kFields;
}

// The exact name is tried first, and an upper-cased copy is built only on a miss, so "cj" finds CJ
// at index 1.
std::size_t exportFieldIndex(std::string_view name) {
    const auto& byName = fieldIndexByName();
    auto found = byName.find(name);
    if (found == byName.end()) {
        found = byName.find(asciiUpper(name));
    }
    if (found == byName.end()) {
        fieldError(cp1250::toUtf8(name), "neexistuje.");
    }
    return found->second;
}

// Both vectors get one slot per field, so any index from exportFieldIndex is valid in either; a
// field uses only the slot of its kind.
ExportRecord::ExportRecord()
    : texts_(kExportFieldCount)
    , flags_(kExportFieldCount) {}

// PORADI 0 means the row is not yet in the table and reads empty; 42 reads "42".
std::string ExportRecord::text(std::string_view name) const {
    const std::size_t index = exportFieldIndex(name);
    switch (kFields[index].kind) {
    case FieldKind::AutoNumber:
        return poradi_ == 0 ? std::string() : std::to_string(poradi_);
    case FieldKind::Logical:
        return flags_[index] ? (*flags_[index] ? "True" : "False") : "";
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return texts_[index];
}

// A blank logical field counts as no; PORADI is not a flag and throws.
bool ExportRecord::isYes(std::string_view name) const {
    const std::size_t index = exportFieldIndex(name);
    switch (kFields[index].kind) {
    case FieldKind::Logical:
        return flags_[index].value_or(false);
    case FieldKind::Text:
    case FieldKind::Memo:
        return texts_[index] == "1";
    case FieldKind::AutoNumber:
        break;
    }
    fieldError(kFields[index].name, "není pole ano/ne.");
}

// A text is cut to storedWidth bytes, which is one byte per windows-1250 character: a
// 120-character FOTO1 keeps its first 100. Memos are stored whole.
void ExportRecord::setText(std::string_view name, std::string_view value) {
    const std::size_t index = exportFieldIndex(name);
    const ExportField& field = kFields[index];
    switch (field.kind) {
    case FieldKind::Text:
        texts_[index] = value.substr(0, field.storedWidth);
        return;
    case FieldKind::Memo:
        texts_[index] = value;
        return;
    case FieldKind::Logical:
        flags_[index] = parseLogical(field.name, value);
        return;
    case FieldKind::AutoNumber:
        break;
    }
    fieldError(field.name, "čísluje tabulka sama, program je nezapisuje.");
}

// Fields that are not logical go through setText, so a text field stores "1" or "0" and PORADI
// throws there.
void ExportRecord::setYes(std::string_view name, bool yes) {
    const std::size_t index = exportFieldIndex(name);
    if (kFields[index].kind == FieldKind::Logical) {
        flags_[index] = yes;
    } else {
        setText(name, yes ? "1" : "0");
    }
}

} // namespace kobrenta
