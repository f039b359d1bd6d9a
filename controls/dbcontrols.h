#pragma once

// Controls bound to the current vehicle of the vehicle query: a label showing a text made
// from the current record, and the read-only equipment memo. They follow every change of the
// current row and of the rows; while the query's updates are suspended they wait.

#include "store/vehiclequery.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <functional>

namespace kobrenta {

// Observes one vehicle query at a time; bind(nullptr) lets go. The query must outlive the
// binding.
class QueryBinding : private VehicleQueryObserver {
public:
    QueryBinding() = default;
    ~QueryBinding() override { bind(nullptr); }
    QueryBinding(const QueryBinding&) = delete;
    QueryBinding& operator=(const QueryBinding&) = delete;

    void bind(VehicleQuery* query);
    // The current record, or nullptr while there is none.
    const ExportRecord* current() const;

protected:
    virtual void showRecord() = 0;

private:
    void currentRowChanged() override { showRecord(); }
    void rowsChanged() override { showRecord(); }

    VehicleQuery* query_ = nullptr;
};

// A label whose text is made from the current record (empty while there is none).
class DbText : public QLabel, public QueryBinding {
public:
    using Format = std::function<QString(const ExportRecord&)>;

    explicit DbText(Format format, QWidget* parent = nullptr);
    // The field's shown form (display masks included).
    explicit DbText(std::string_view field, QWidget* parent = nullptr);

private:
    void showRecord() override;

    Format format_;
};

// The read-only memo of one memo field of the current record.
class DbMemo : public QPlainTextEdit, public QueryBinding {
public:
    explicit DbMemo(std::string_view field, QWidget* parent = nullptr);

private:
    void showRecord() override;

    std::string field_;
};

} // namespace kobrenta
