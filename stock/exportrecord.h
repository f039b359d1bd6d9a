#pragma once

// The export record: one row of the export table dLumo, one vehicle that the dealer offers.
// Its 60 fields, their kinds and widths are fixed here, in table order. A record holds its
// texts in windows-1250 and cuts every text to its field's width as it is written, so no
// longer value ever reaches the table.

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

// The fields in table order; PORADI is field 0.
std::span<const ExportField> exportFields();

// Index of the field `name` (letter case ignored); throws Error for an unknown name.
std::size_t exportFieldIndex(std::string_view name);

class ExportRecord {
public:
    ExportRecord();

    // The row number the table gave the row; 0 while the row is not yet in the table.
    std::int64_t poradi() const { return poradi_; }
    void setPoradi(std::int64_t poradi) { poradi_ = poradi; }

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

    // The stored form by index, for the table: the text of a text or memo field, the value of
    // a logical field. The table assigns what it reads uncut.
    const std::string& storedText(std::size_t index) const { return texts_[index]; }
    std::optional<bool> storedFlag(std::size_t index) const { return flags_[index]; }
    void assignStored(std::size_t index, std::string text) { texts_[index] = std::move(text); }
    void assignStored(std::size_t index, std::optional<bool> flag) { flags_[index] = flag; }

private:
    std::int64_t poradi_ = 0;
    std::vector<std::string> texts_;
    std::vector<std::optional<bool>> flags_;
};

} // namespace kobrenta
