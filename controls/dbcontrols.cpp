/*
 * Binds record controls to a vehicle query: every notification from the query ends in
 * showRecord(), which asks current() and shows empty text while it gives nullptr.
 */
#include "controls/dbcontrols.h"

#include "controls/fieldformat.h"

namespace kobrenta {

void QueryBinding::bind(VehicleQuery* query) {
    // Unregistered from the old query first, so a rebound control hears from one query only.
    if (query_ != nullptr) {
        query_->removeObserver(this);
    }
    query_ = query;
    if (query_ != nullptr) {
        query_->addObserver(this);
        // Shown at once on binding; bind(nullptr) shows nothing new and keeps the last text.
        showRecord();
    }
}

const ExportRecord* QueryBinding::current() const {
    // No record for an unbound, closed or empty query.
    const bool rows = query_ != nullptr && query_->isOpen() && !query_->isEmpty();
    return rows ? &query_->record() : nullptr;
}

DbText::DbText(Format format, QWidget* parent)
    : QLabel(parent)
    , format_(std::move(format)) {
    setTextFormat(Qt::PlainText);
}

DbText::DbText(std::string_view field, QWidget* parent)
    : DbText([name = std::string(field)](
                 const ExportRecord& record) { return displayText(name, record.text(name)); },
             parent) {
    setAlignment(fieldAlignment(field));
}

void DbText::showRecord() {
    const ExportRecord* record = current();
    setText(record != nullptr ? format_(*record) : QString());
}

DbMemo::DbMemo(std::string_view field, QWidget* parent)
    : QPlainTextEdit(parent)
    , field_(field) {
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void DbMemo::showRecord() {
    const ExportRecord* record = current();
    setPlainText(record != nullptr ? toQString(record->text(field_)) : QString());
}

} // namespace kobrenta
