#include "stock/takeover.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "stock/exportrecord.h"
#include "stock/exporttable.h"
#include "stock/paradox/table.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kobrenta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

// Our own table, an empty file SQLite will set up, or a file whose first bytes cannot be read
// (ExportTable reports on those): nothing to take over.
bool holdsParadoxTable(const fs::path& file, std::optional<int> codePage) {
    try {
        const paradox::ReadOnlyFile bytes(file);
        if (bytes.size() == 0 ||
            bytes.read(0, std::min<std::uint64_t>(bytes.size(), kSqliteMagic.size())) ==
                kSqliteMagic) {
            return false;
        }
        paradox::Table table(file, codePage);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool fits(FieldKind kind, paradox::FieldType type) {
    using T = paradox::FieldType;
    switch (kind) {
    case FieldKind::AutoNumber:
        return type == T::AutoIncrement || type == T::Long || type == T::Short;
    case FieldKind::Text:
        return type == T::Alpha;
    case FieldKind::Memo:
        return type == T::Memo || type == T::FormattedMemo;
    case FieldKind::Logical:
        break;
    }
    return type == T::Logical;
}

// `why` is windows-1250.
[[noreturn]] void notTakenOver(const fs::path& file, const std::string& why) {
    throw Error(cp1250::fromUtf8("Původní tabulku ") + shownPath(file) +
                cp1250::fromUtf8(" nelze převzít: ") + why + ".");
}

// Every field of the export record must be there with a kind its values fit.
void checkFields(const paradox::Table& table, const fs::path& file) {
    for (const ExportField& wanted : exportFields()) {
        const auto& fields = table.fields();
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
            return cp1250::toUpper(field.name) == wanted.name;
        });
        if (found == fields.end()) {
            notTakenOver(file, cp1250::fromUtf8("chybí v ní pole ") + std::string(wanted.name));
        }
        if (!fits(wanted.kind, found->type)) {
            notTakenOver(file, "pole " + std::string(wanted.name) +
                                   cp1250::fromUtf8(" má jiný typ (") +
                                   std::string(1, paradox::typeLetter(found->type)) + ")");
        }
    }
}

std::int64_t poradiOf(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

ExportRecord recordOf(const paradox::Table& table) {
    ExportRecord record;
    record.setPoradi(poradiOf(table.text(field::PORADI.name())));
    for (const ExportField& field : exportFields().subspan(1)) {
        record.setText(field.name, table.text(field.name));
    }
    return record;
}

std::size_t copyRows(const fs::path& old, const fs::path& directory, std::optional<int> codePage) {
    paradox::Table source(old, codePage);
    checkFields(source, old);
    ExportTable table(directory);
    Transaction transaction(table);
    std::size_t rows = 0;
    for (source.first(); !source.atEnd(); source.next(), ++rows) {
        table.insertAsIs(recordOf(source));
    }
    transaction.commit();
    return rows;
}

void renameFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        throw systemError(cp1250::fromUtf8("Nelze přejmenovat soubor ") + shownPath(from) +
                              cp1250::fromUtf8(" na ") + shownPath(to),
                          error.value());
    }
}

// The old table and its .MB file under their new names; returns the table's new path.
fs::path renameOldTable(const fs::path& file, const fs::path& directory) {
    const fs::path renamed = directory / kRenamedOldTableName;
    if (fs::exists(renamed)) {
        notTakenOver(file, "soubor " + shownPath(renamed) + cp1250::fromUtf8(" už existuje"));
    }
    const auto blobs = paradox::findIgnoringCase(directory, file.stem().string() + ".MB");
    renameFile(file, renamed);
    if (blobs) {
        renameFile(*blobs, fs::path(renamed).replace_extension(".MB"));
    }
    return renamed;
}

} // namespace

std::optional<Takeover> takeOverOldTable(const fs::path& directory, std::optional<int> codePage) {
    const fs::path ours = ExportTable::fileIn(directory);
    if (fs::exists(ours)) {
        if (!holdsParadoxTable(ours, codePage)) {
            return std::nullopt;
        }
        const fs::path old = renameOldTable(ours, directory);
        return Takeover{copyRows(old, directory, codePage), true};
    }
    const auto old = paradox::findIgnoringCase(directory, std::string(kOldTableName));
    if (!old) {
        return std::nullopt;
    }
    return Takeover{copyRows(*old, directory, codePage), false};
}

} // namespace kobrenta
