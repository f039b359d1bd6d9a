/*
 * Keeps one export record's values by field kind: texts and memos in texts_, logical fields in
 * flags_ as blank, no or yes, and PORADI apart in poradi_. Accessors by name and by id both reduce
 * to an index and meet in four private helpers, which pick their handling from the field's kind in
 * detail::kExportFields. A name is looked up in a map built once on first use, first as given and
 * then with its ASCII letters raised.
 */
#include "store/exportrecord.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kobrenta {
namespace {

// Raises only a to z. Bytes of windows-1250 letters with diacritics pass unchanged, so "poradi"
// finds PORADI.
std::string asciiUpper(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return upper;
}

// Built on the first call from the field list. The keys view the list's constexpr names, so they
// stay valid for the program's whole run.
const std::unordered_map<std::string_view, std::size_t>& fieldIndexByName() {
    static const auto byName = [] {
        std::unordered_map<std::string_view, std::size_t> map;
        for (std::size_t i = 0; i < detail::kExportFields.size(); ++i) {
            map.emplace(detail::kExportFields[i].name, i);
        }
        return map;
    }();
    return byName;
}

// The whole message is converted from UTF-8 at once, so `name` and `problem` must be UTF-8. Field
// names are ASCII, and parseLogical converts the value before passing it.
[[noreturn]] void fieldError(std::string_view name, std::string_view problem) {
    throw Error(cp1250::fromUtf8("Pole " + std::string(name) + " exportní tabulky " +
                                 std::string(problem)));
}

// Empty means blank (nullopt). "True"/"1" and "False"/"0" match only as written, so "true" or
// "yes" throws.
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
    return detail::kExportFields;
}

// The exact name is tried first, so the usual upper-case name costs no copy. Only on a miss is an
// upper-cased copy built: "oznaceno" misses, then finds OZNACENO at index 41.
std::size_t exportFieldIndex(std::string_view name) {
    const auto& byName = fieldIndexByName();
    auto found = byName.find(name);
    if (found == byName.end()) {
        found = byName.find(asciiUpper(name));
    }
    if (found == byName.end()) {
        // The unknown name may hold windows-1250 bytes, so it is turned into UTF-8 for fieldError.
        fieldError(cp1250::toUtf8(name), "neexistuje.");
    }
    return found->second;
}

// Both vectors hold one slot per field, indexed like the field list. A slot is used only by fields
// of its kind, so texts_[41] for OZNACENO always stays empty.
ExportRecord::ExportRecord()
    : texts_(kExportFieldCount)
    , flags_(kExportFieldCount) {}

std::string ExportRecord::text(std::string_view name) const {
    return textAt(exportFieldIndex(name));
}

bool ExportRecord::isYes(std::string_view name) const {
    return isYesAt(exportFieldIndex(name));
}

void ExportRecord::setText(std::string_view name, std::string_view value) {
    setTextAt(exportFieldIndex(name), value);
}

void ExportRecord::setYes(std::string_view name, bool yes) {
    setYesAt(exportFieldIndex(name), yes);
}

std::string ExportRecord::text(FieldId field) const {
    return textAt(field.index());
}

bool ExportRecord::isYes(FieldId field) const {
    return isYesAt(field.index());
}

void ExportRecord::setText(FieldId field, std::string_view value) {
    setTextAt(field.index(), value);
}

void ExportRecord::setYes(FieldId field, bool yes) {
    setYesAt(field.index(), yes);
}

std::string ExportRecord::textAt(std::size_t index) const {
    switch (detail::kExportFields[index].kind) {
    case FieldKind::AutoNumber:
        // A PORADI of 0 reads as empty, not "0", like a row not yet in the table.
        return poradi_ == 0 ? std::string() : std::to_string(poradi_);
    case FieldKind::Logical:
        return flags_[index] ? (*flags_[index] ? "True" : "False") : "";
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return texts_[index];
}

// A text or memo field counts as yes only when it holds exactly "1". PORADI has no yes/no reading
// and throws.
bool ExportRecord::isYesAt(std::size_t index) const {
    switch (detail::kExportFields[index].kind) {
    case FieldKind::Logical:
        return flags_[index].value_or(false);
    case FieldKind::Text:
    case FieldKind::Memo:
        return texts_[index] == "1";
    case FieldKind::AutoNumber:
        break;
    }
    fieldError(detail::kExportFields[index].name, "není pole ano/ne.");
}

// Text is cut by bytes, which in windows-1250 are characters: a 130-character FOTO1 path keeps its
// first 100. Memos are kept whole. A logical value that parseLogical rejects throws before the
// slot changes.
void ExportRecord::setTextAt(std::size_t index, std::string_view value) {
    const ExportField& field = detail::kExportFields[index];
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

// A logical field takes the flag directly. Any other field goes through setTextAt as "1" or "0",
// where PORADI throws.
void ExportRecord::setYesAt(std::size_t index, bool yes) {
    if (detail::kExportFields[index].kind == FieldKind::Logical) {
        flags_[index] = yes;
    } else {
        setTextAt(index, yes ? "1" : "0");
    }
}

} // namespace kobrenta
