#include "stock/takeover.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"
#include "stock/paradox/table.h"
#include "store/exportrecord.h"
#include "store/exporttable.h"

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

// A retry replaces the rows that the loads put into the new table meanwhile; the first
// takeover finds it empty.
std::size_t copyRows(const fs::path& old, const fs::path& directory, std::optional<int> codePage) {
    paradox::Table source(old, codePage);
    checkFields(source, old);
    ExportTable table(directory);
    Transaction transaction(table);
    for (const std::int64_t poradi : table.rowKeys()) {
        table.remove(poradi);
    }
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
    fs::path renamed = directory / kRenamedOldTableName;
    if (fs::exists(renamed)) {
        notTakenOver(file, "soubor " + shownPath(renamed) + cp1250::fromUtf8(" už existuje"));
    }
    const auto blobs = paradox::findIgnoringCase(directory, file.stem().string() + ".MB");
    renameFile(file, renamed);
    if (blobs) {
        try {
            renameFile(*blobs, fs::path(renamed).replace_extension(".MB"));
        } catch (const Error&) {
            // A table apart from its memos cannot be read: both stay under their old names.
            std::error_code ignored;
            fs::rename(renamed, file, ignored);
            throw;
        }
    }
    return renamed;
}

fs::path pendingMark(const fs::path& directory) {
    return directory / kTakeoverPendingFileName;
}

// Best effort: a mark that cannot be written only costs the retry.
void markPending(const fs::path& directory) {
    try {
        writeTextFile(pendingMark(directory),
                      {cp1250::fromUtf8("Převzetí původní tabulky dLumo.DB se nezdařilo, program "
                                        "je zkusí znovu při příštím spuštění.")});
    } catch (const Error&) {
    }
}

void clearPending(const fs::path& directory) {
    std::error_code ignored;
    fs::remove(pendingMark(directory), ignored);
}

std::optional<Takeover> firstTakeover(const fs::path& directory, std::optional<int> codePage) {
    const fs::path ours = ExportTable::fileIn(directory);
    if (fs::exists(ours)) {
        const fs::path old = renameOldTable(ours, directory);
        return Takeover{copyRows(old, directory, codePage), true};
    }
    const auto old = paradox::findIgnoringCase(directory, std::string(kOldTableName));
    if (!old) {
        return std::nullopt;
    }
    return Takeover{copyRows(*old, directory, codePage), false};
}

// The old table that a failed takeover left: renamed already, or still under its own name
// (which a search that ignores letter case must not confuse with the new table's).
std::optional<Takeover> retryFrom(const fs::path& directory, std::optional<int> codePage) {
    const fs::path renamed = directory / kRenamedOldTableName;
    if (fs::exists(renamed)) {
        return Takeover{copyRows(renamed, directory, codePage), true};
    }
    const auto old = paradox::findIgnoringCase(directory, std::string(kOldTableName));
    if (!old || *old == ExportTable::fileIn(directory)) {
        return std::nullopt;
    }
    return Takeover{copyRows(*old, directory, codePage), false};
}

bool anyMarked(const fs::path& directory) {
    ExportTable table(directory);
    bool marked = false;
    table.forEachRecord(
        [&](const ExportRecord& record) { marked = marked || record.isYes(field::OZNACENO); });
    return marked;
}

// Once the dealer has marked a vehicle in the new table, that table is his work: a retry
// would overwrite it.
std::optional<Takeover> retryTakeover(const fs::path& directory, std::optional<int> codePage) {
    if (!fs::exists(pendingMark(directory))) {
        return std::nullopt;
    }
    if (anyMarked(directory)) {
        clearPending(directory);
        return std::nullopt;
    }
    std::optional<Takeover> takeover = retryFrom(directory, codePage);
    clearPending(directory);
    return takeover;
}

} // namespace

std::optional<Takeover> takeOverOldTable(const fs::path& directory, std::optional<int> codePage) {
    const fs::path ours = ExportTable::fileIn(directory);
    try {
        // The new table there, or a failed takeover waiting (a renamed old table is no longer
        // found under its own name): only a retry may take over.
        if (fs::exists(ours) ? !holdsParadoxTable(ours, codePage)
                             : fs::exists(pendingMark(directory))) {
            return retryTakeover(directory, codePage);
        }
        std::optional<Takeover> takeover = firstTakeover(directory, codePage);
        clearPending(directory);
        return takeover;
    } catch (const Error&) {
        markPending(directory);
        throw;
    }
}

} // namespace kobrenta
