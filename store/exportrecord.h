#pragma once

// The export record: one row of the export table dLumo, one vehicle that the dealer offers.
// Its 60 fields, their kinds and widths are fixed here, in table order. A record holds its
// texts in windows-1250 and cuts every text to its field's width as it is written, so no
// longer value ever reaches the table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

enum class FieldKind {
    AutoNumber, // PORADI: numbered by the table, never written by the program
    Text,       // fixed width, counted in windows-1250 characters
    Memo,       // text without a width
    Logical,    // blank, no or yes
};

struct ExportField {
    std::string_view name;
    FieldKind kind;
    // Declared width of a text field; 0 for the other kinds.
    std::size_t width;
    // How many characters of a text are stored: the width, except for the photo paths
    // FOTO1 to FOTO6, which are declared 130 wide but keep only their first 100 characters.
    std::size_t storedWidth;
};

inline constexpr std::size_t kExportFieldCount = 60;

namespace detail {

constexpr ExportField textField(std::string_view name, std::size_t width) {
    return {name, FieldKind::Text, width, width};
}
constexpr ExportField photoField(std::string_view name) {
    return {name, FieldKind::Text, 130, 100};
}
constexpr ExportField memoField(std::string_view name) {
    return {name, FieldKind::Memo, 0, 0};
}
constexpr ExportField logicalField(std::string_view name) {
    return {name, FieldKind::Logical, 0, 0};
}

inline constexpr std::array<ExportField, kExportFieldCount> kExportFields = {{
    {"PORADI", FieldKind::AutoNumber, 0, 0},
    textField("CJ", 20),
    textField("ALIAS", 15),
    textField("ZNACKA_TYP", 45),
    textField("DRUH_VOZIDLA", 25),
    textField("ZNACKA", 20),
    textField("MODEL", 20),
    textField("TYP", 25),
    textField("BARVA_XML", 25),
    textField("BARVA", 25),
    textField("STAT_XML", 10),
    textField("STAT", 20),
    textField("PALIVO_XML", 15),
    textField("PALIVO", 20),
    textField("OZNACENI_KM", 10),
    textField("NAJETO", 8),
    textField("DATUM_VYROBY_XML", 15),
    textField("DATUM_VYROBY", 10),
    textField("PRV_MAJITEL", 5),
    textField("SERVIS_KN", 5),
    textField("LPG", 5),
    textField("METALIZA", 5),
    textField("STK_DO_XML", 12),
    textField("STK_DO", 12),
    textField("STAV_VOZIDLA_XML", 20),
    textField("STAV_VOZIDLA", 25),
    textField("CENA_VOZIDLA", 10),
    textField("CENA_MENA", 10),
    textField("POZNAMKA", 255),
    memoField("VYBAVA_XML"),
    memoField("VYBAVA"),
    textField("VYBAVA_DO_POZNAMKY", 255),
    photoField("FOTO1"),
    photoField("FOTO2"),
    photoField("FOTO3"),
    photoField("FOTO4"),
    photoField("FOTO5"),
    photoField("FOTO6"),
    textField("VYKON", 6),
    textField("OBSAH", 6),
    textField("CELK_HMOTNOST", 6),
    logicalField("OZNACENO"),
    logicalField("ZOB_FOTO1"),
    logicalField("ZOB_FOTO2"),
    logicalField("ZOB_FOTO3"),
    logicalField("ZOB_FOTO4"),
    logicalField("ZOB_FOTO5"),
    logicalField("ZOB_FOTO6"),
    textField("PRIJEM_DNE", 15),
    textField("ODESLI_FOTO", 3),
    textField("REZERVA1", 255),
    textField("REZERVA2", 255),
    textField("REZERVA3", 255),
    textField("REZERVA4", 255),
    textField("REZERVA5", 255),
    textField("REZERVA6", 100),
    textField("REZERVA7", 100),
    textField("REZERVA8", 100),
    textField("REZERVA9", 100),
    textField("REZERVA10", 100),
}};

consteval bool namesAreUnique() {
    for (std::size_t i = 0; i < kExportFields.size(); ++i) {
        for (std::size_t j = i + 1; j < kExportFields.size(); ++j) {
            if (kExportFields[i].name == kExportFields[j].name) {
                return false;
            }
        }
    }
    return true;
}

} // namespace detail

// The fields in table order; PORADI is field 0.
std::span<const ExportField> exportFields();

// A field of the export record named in the code. Ids are made only from the field list at
// compile time, so a misspelt name does not build and every id stands for a field.
class FieldId {
public:
    constexpr std::size_t index() const { return index_; }
    constexpr const ExportField& definition() const { return detail::kExportFields[index_]; }
    constexpr std::string_view name() const { return definition().name; }
    constexpr bool operator==(const FieldId&) const = default;

    // The id of the field `name`; a name that is not in the list stops the build.
    static consteval FieldId named(std::string_view name) {
        for (std::size_t i = 0; i < detail::kExportFields.size(); ++i) {
            if (detail::kExportFields[i].name == name) {
                return FieldId(i);
            }
        }
        throw "no export field of that name";
    }

    // The field `offset` places after this one, for the numbered runs FOTO1..FOTO6 and
    // ZOB_FOTO1..ZOB_FOTO6.
    constexpr FieldId plus(std::size_t offset) const { return FieldId(index_ + offset); }

private:
    constexpr explicit FieldId(std::size_t index)
        : index_(index) {}
    std::size_t index_;
};

// One constant per field, named as the field: field::CJ, field::OZNACENO, ...
namespace field {

consteval FieldId fieldId(std::string_view name) {
    return FieldId::named(name);
}

inline constexpr FieldId PORADI = fieldId("PORADI");
inline constexpr FieldId CJ = fieldId("CJ");
inline constexpr FieldId ALIAS = fieldId("ALIAS");
inline constexpr FieldId ZNACKA_TYP = fieldId("ZNACKA_TYP");
inline constexpr FieldId DRUH_VOZIDLA = fieldId("DRUH_VOZIDLA");
inline constexpr FieldId ZNACKA = fieldId("ZNACKA");
inline constexpr FieldId MODEL = fieldId("MODEL");
inline constexpr FieldId TYP = fieldId("TYP");
inline constexpr FieldId BARVA_XML = fieldId("BARVA_XML");
inline constexpr FieldId BARVA = fieldId("BARVA");
inline constexpr FieldId STAT_XML = fieldId("STAT_XML");
inline constexpr FieldId STAT = fieldId("STAT");
inline constexpr FieldId PALIVO_XML = fieldId("PALIVO_XML");
inline constexpr FieldId PALIVO = fieldId("PALIVO");
inline constexpr FieldId OZNACENI_KM = fieldId("OZNACENI_KM");
inline constexpr FieldId NAJETO = fieldId("NAJETO");
inline constexpr FieldId DATUM_VYROBY_XML = fieldId("DATUM_VYROBY_XML");
inline constexpr FieldId DATUM_VYROBY = fieldId("DATUM_VYROBY");
inline constexpr FieldId PRV_MAJITEL = fieldId("PRV_MAJITEL");
inline constexpr FieldId SERVIS_KN = fieldId("SERVIS_KN");
inline constexpr FieldId LPG = fieldId("LPG");
inline constexpr FieldId METALIZA = fieldId("METALIZA");
inline constexpr FieldId STK_DO_XML = fieldId("STK_DO_XML");
inline constexpr FieldId STK_DO = fieldId("STK_DO");
inline constexpr FieldId STAV_VOZIDLA_XML = fieldId("STAV_VOZIDLA_XML");
inline constexpr FieldId STAV_VOZIDLA = fieldId("STAV_VOZIDLA");
inline constexpr FieldId CENA_VOZIDLA = fieldId("CENA_VOZIDLA");
inline constexpr FieldId CENA_MENA = fieldId("CENA_MENA");
inline constexpr FieldId POZNAMKA = fieldId("POZNAMKA");
inline constexpr FieldId VYBAVA_XML = fieldId("VYBAVA_XML");
inline constexpr FieldId VYBAVA = fieldId("VYBAVA");
inline constexpr FieldId VYBAVA_DO_POZNAMKY = fieldId("VYBAVA_DO_POZNAMKY");
inline constexpr FieldId FOTO1 = fieldId("FOTO1");
inline constexpr FieldId FOTO2 = fieldId("FOTO2");
inline constexpr FieldId FOTO3 = fieldId("FOTO3");
inline constexpr FieldId FOTO4 = fieldId("FOTO4");
inline constexpr FieldId FOTO5 = fieldId("FOTO5");
inline constexpr FieldId FOTO6 = fieldId("FOTO6");
inline constexpr FieldId VYKON = fieldId("VYKON");
inline constexpr FieldId OBSAH = fieldId("OBSAH");
inline constexpr FieldId CELK_HMOTNOST = fieldId("CELK_HMOTNOST");
inline constexpr FieldId OZNACENO = fieldId("OZNACENO");
inline constexpr FieldId ZOB_FOTO1 = fieldId("ZOB_FOTO1");
inline constexpr FieldId ZOB_FOTO2 = fieldId("ZOB_FOTO2");
inline constexpr FieldId ZOB_FOTO3 = fieldId("ZOB_FOTO3");
inline constexpr FieldId ZOB_FOTO4 = fieldId("ZOB_FOTO4");
inline constexpr FieldId ZOB_FOTO5 = fieldId("ZOB_FOTO5");
inline constexpr FieldId ZOB_FOTO6 = fieldId("ZOB_FOTO6");
inline constexpr FieldId PRIJEM_DNE = fieldId("PRIJEM_DNE");
inline constexpr FieldId ODESLI_FOTO = fieldId("ODESLI_FOTO");
inline constexpr FieldId REZERVA1 = fieldId("REZERVA1");
inline constexpr FieldId REZERVA2 = fieldId("REZERVA2");
inline constexpr FieldId REZERVA3 = fieldId("REZERVA3");
inline constexpr FieldId REZERVA4 = fieldId("REZERVA4");
inline constexpr FieldId REZERVA5 = fieldId("REZERVA5");
inline constexpr FieldId REZERVA6 = fieldId("REZERVA6");
inline constexpr FieldId REZERVA7 = fieldId("REZERVA7");
inline constexpr FieldId REZERVA8 = fieldId("REZERVA8");
inline constexpr FieldId REZERVA9 = fieldId("REZERVA9");
inline constexpr FieldId REZERVA10 = fieldId("REZERVA10");

inline constexpr std::size_t kPhotoSlots = 6;

// Photo slot `slot` (0 to 5): its path FOTOn and its show flag ZOB_FOTOn.
constexpr FieldId foto(std::size_t slot) {
    return FOTO1.plus(slot);
}
constexpr FieldId zobFoto(std::size_t slot) {
    return ZOB_FOTO1.plus(slot);
}

} // namespace field

// The numbered runs lie next to each other in the list, so that foto() and zobFoto() name
// the right fields; the ids count from PORADI, the table's first column.
static_assert(detail::namesAreUnique());
static_assert(field::PORADI.index() == 0 && field::REZERVA10.index() == kExportFieldCount - 1);
static_assert(field::FOTO6.index() - field::FOTO1.index() == field::kPhotoSlots - 1);
static_assert(field::ZOB_FOTO6.index() - field::ZOB_FOTO1.index() == field::kPhotoSlots - 1);
static_assert(field::foto(5) == field::FOTO6 && field::zobFoto(5) == field::ZOB_FOTO6);
static_assert(field::OZNACENO.definition().kind == FieldKind::Logical);
static_assert(field::FOTO1.definition().storedWidth == 100);

// Index of the field `name` (letter case ignored); throws Error for an unknown name.
std::size_t exportFieldIndex(std::string_view name);

class ExportRecord {
public:
    ExportRecord();

    // The row number the table gave the row; 0 while the row is not yet in the table.
    std::int64_t poradi() const { return poradi_; }
    void setPoradi(std::int64_t poradi) { poradi_ = poradi; }

    bool operator==(const ExportRecord&) const = default;

    // Reading by name. A text reads as it is stored, blank as empty; a logical field reads
    // "True", "False" or empty, PORADI in decimal. As yes/no, a logical field is yes when it
    // holds yes and a text field (the stock's flags) when it holds "1".
    std::string text(std::string_view name) const;
    bool isYes(std::string_view name) const;

    // Writing by name. A text is cut to the field's stored width. A logical field takes
    // "True"/"1", "False"/"0" or empty (blank); a text field written as yes/no gets "1" or "0".
    // PORADI cannot be written. Errors are thrown as Error.
    void setText(std::string_view name, std::string_view value);
    void setYes(std::string_view name, bool yes);

    // The same by id, for the code; by name serves the grid and the tests.
    std::string text(FieldId field) const;
    bool isYes(FieldId field) const;
    void setText(FieldId field, std::string_view value);
    void setYes(FieldId field, bool yes);

    // The stored form by index, for the table: the text of a text or memo field, the value of
    // a logical field. The table assigns what it reads uncut.
    const std::string& storedText(std::size_t index) const { return texts_[index]; }
    std::optional<bool> storedFlag(std::size_t index) const { return flags_[index]; }
    void assignStored(std::size_t index, std::string text) { texts_[index] = std::move(text); }
    void assignStored(std::size_t index, std::optional<bool> flag) { flags_[index] = flag; }

private:
    std::string textAt(std::size_t index) const;
    bool isYesAt(std::size_t index) const;
    void setTextAt(std::size_t index, std::string_view value);
    void setYesAt(std::size_t index, bool yes);

    std::int64_t poradi_ = 0;
    std::vector<std::string> texts_;
    std::vector<std::optional<bool>> flags_;
};

} // namespace kobrenta
