#include "stock/paradox/table.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "stock/paradox/damage.h"
#include "stock/paradox/values.h"

#include <algorithm>

namespace kobrenta::paradox {
namespace {

std::filesystem::path existingPath(const std::filesystem::path& path) {
    return findIgnoringCase(path.parent_path(), path.filename().string()).value_or(path);
}

std::optional<std::filesystem::path> blobFilePath(const std::filesystem::path& table) {
    return findIgnoringCase(table.parent_path(), table.stem().string() + ".MB");
}

std::string valueWhere(const Field& field, std::uint32_t record) {
    return "pole " + cp1250::toUtf8(field.name) + ", záznam " + std::to_string(record + 1);
}

} // namespace

template <typename Function> decltype(auto) Table::guarded(Function&& function) const {
    try {
        return function();
    } catch (const Damage& damage) {
        throwDamaged(damage);
    } catch (const Unsupported& unsupported) {
        throw Error(shownPath(path_) + ": " + cp1250::fromUtf8(unsupported.what()) + ".");
    }
}

Table::Table(const std::filesystem::path& path, std::optional<int> codePage)
    : path_(existingPath(path)) {
    guarded([&] {
        file_.emplace(path_);
        readHeader();
        useCodePage(codePage.value_or(header_.codePage));
        readBlocks();
        openBlobFile();
        first();
    });
}

void Table::throwDamaged(const std::exception& damage) const {
    throw Error(shownPath(path_) + cp1250::fromUtf8(": tabulka je poškozená (") +
                cp1250::fromUtf8(damage.what()) + ").");
}

void Table::readHeader() {
    const std::uint64_t size = file_->size();
    const std::string fixedPart = file_->read(0, std::min<std::uint64_t>(size, kFixedHeaderSize));
    const std::uint16_t headerSize = declaredHeaderSize(fixedPart);
    header_ = parseHeader(file_->read(0, std::min<std::uint64_t>(size, headerSize)), size);
}

// Field names are looked up in windows-1250 without regard to letter case.
void Table::useCodePage(int codePage) {
    try {
        converter_ = CodePageConverter(codePage);
    } catch (const Error& error) {
        throw Error(shownPath(path_) + ": " + error.what());
    }
    fields_ = header_.fields;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].name = converter_.toCp1250(fields_[i].name);
        fieldsByName_.try_emplace(cp1250::toUpper(fields_[i].name), i);
    }
}

void Table::readBlocks() {
    blocks_ = readBlockChain(header_, file_->size(), [this](std::uint64_t offset) {
        return file_->read(offset, kBlockHeadSize);
    });
    for (std::uint32_t start = 0; const DataBlock& block : blocks_) {
        blockStarts_.push_back(start);
        start += block.records;
    }
}

// Without a .MB file the values kept whole in their records still read; the others fail.
void Table::openBlobFile() {
    const bool hasBlobs = std::any_of(fields_.begin(), fields_.end(),
                                      [](const Field& f) { return isBlobType(f.type); });
    if (const auto mb = blobFilePath(path_); hasBlobs && mb) {
        blobs_.emplace(ReadOnlyFile(*mb));
    }
}

void Table::first() {
    current_ = 0;
    atEnd_ = recordCount() == 0;
}

void Table::next() {
    if (current_ + 1 < recordCount()) {
        ++current_;
    } else {
        atEnd_ = true;
    }
}

std::string Table::text(std::string_view fieldName) const {
    return text(fieldIndex(fieldName));
}

std::string Table::text(std::size_t field) const {
    checkFieldIndex(field);
    if (recordCount() == 0) {
        return "";
    }
    return guarded([&] { return valueText(current_, field); });
}

std::string Table::rawBytes(std::string_view fieldName) const {
    return rawBytes(fieldIndex(fieldName));
}

std::string Table::rawBytes(std::size_t field) const {
    checkFieldIndex(field);
    if (recordCount() == 0) {
        return "";
    }
    return guarded([&] { return valueBytes(current_, field); });
}

bool Table::locate(std::string_view fieldName, std::string_view value) {
    const std::size_t field = fieldIndex(fieldName);
    const auto& index = guarded([&]() -> const auto& { return indexOf(field); });
    // Entries of one hash stand in record order: the first whose value matches is the first
    // record with the value.
    const std::uint64_t hash = hashOf(value);
    for (auto entry = std::lower_bound(index.begin(), index.end(), IndexEntry{hash, 0});
         entry != index.end() && entry->hash == hash; ++entry) {
        if (guarded([&] { return valueText(entry->record, field); }) == value) {
            current_ = entry->record;
            atEnd_ = false;
            return true;
        }
    }
    return false;
}

std::size_t Table::fieldIndex(std::string_view fieldName) const {
    const auto found = fieldsByName_.find(cp1250::toUpper(fieldName));
    if (found == fieldsByName_.end()) {
        throw Error(shownPath(path_) + cp1250::fromUtf8(": tabulka nemá pole ") +
                    std::string(fieldName) + ".");
    }
    return found->second;
}

void Table::checkFieldIndex(std::size_t field) const {
    if (field >= fields_.size()) {
        throw Error(shownPath(path_) + cp1250::fromUtf8(": tabulka nemá pole číslo ") +
                    std::to_string(field + 1) + ".");
    }
}

std::uint64_t Table::hashOf(std::string_view value) {
    return std::hash<std::string_view>{}(value);
}

const Table::Index& Table::indexOf(std::size_t field) {
    if (const auto built = indexes_.find(field); built != indexes_.end()) {
        return built->second;
    }
    Index index;
    index.reserve(recordCount());
    for (std::uint32_t record = 0; record < recordCount(); ++record) {
        index.push_back({hashOf(valueText(record, field)), record});
    }
    std::sort(index.begin(), index.end());
    return indexes_[field] = std::move(index);
}

std::string Table::valueText(std::uint32_t record, std::size_t field) const {
    const Field& f = fields_[field];
    try {
        switch (f.type) {
        case FieldType::Alpha:
        case FieldType::Memo:
            return converter_.toCp1250(valueBytes(record, field));
        case FieldType::Bytes:
        case FieldType::Blob:
        case FieldType::FormattedMemo:
        case FieldType::Ole:
        case FieldType::Graphic:
            return valueBytes(record, field);
        default:
            return fixedValueText(f, fieldBytes(record, field));
        }
    } catch (const Damage& damage) {
        throw Damage(valueWhere(f, record) + ": " + damage.what());
    }
}

std::string Table::valueBytes(std::uint32_t record, std::size_t field) const {
    const Field& f = fields_[field];
    const std::string_view bytes = fieldBytes(record, field);
    if (f.type == FieldType::Alpha) {
        return std::string(alphaBytes(bytes));
    }
    if (f.type == FieldType::Bytes) {
        return std::string(bytesValue(bytes));
    }
    if (isBlobType(f.type)) {
        return blobValue(f.type, bytes, blobs_ ? &*blobs_ : nullptr);
    }
    return std::string(bytes);
}

std::string_view Table::fieldBytes(std::uint32_t record, std::size_t field) const {
    return recordBytes(record).substr(fields_[field].offset, fields_[field].size);
}

std::string_view Table::recordBytes(std::uint32_t record) const {
    const auto after = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), record);
    const auto block = static_cast<std::size_t>(after - blockStarts_.begin()) - 1;
    if (block != loadedBlock_) {
        loadedBytes_ =
            file_->read(blocks_[block].offset,
                        kBlockHeadSize + std::size_t{blocks_[block].records} * header_.recordSize);
        loadedBlock_ = block;
    }
    const std::size_t slot = record - blockStarts_[block];
    return std::string_view(loadedBytes_)
        .substr(kBlockHeadSize + slot * header_.recordSize, header_.recordSize);
}

} // namespace kobrenta::paradox
