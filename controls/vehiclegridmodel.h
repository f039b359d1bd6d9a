#pragma once

// The vehicle grid's model: the rows of the vehicle query in its order, read from the export
// table as the view asks for them. Rows are handed to the view in batches as it scrolls
// (fetch on demand), and the records of the rows on screen are kept in a small cache, so a
// table of many thousand vehicles opens as fast as a small one.

#include "store/vehiclequery.h"

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>

namespace kobrenta {

struct GridColumn {
    std::string_view field;
    const char* title; // UTF-8; nullptr: the field name
    int width;         // pixels; 0: the width the field gives
    bool bold = false;
    bool titleCentred = false;
};

// The 54 columns of the vehicle grid, in order.
std::span<const GridColumn> gridColumns();

class VehicleGridModel : public QAbstractTableModel, private VehicleQueryObserver {
    Q_OBJECT
public:
    static constexpr int kFetchBatch = 256;

    explicit VehicleGridModel(QObject* parent = nullptr);
    ~VehicleGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Shows the rows of `query` (none for nullptr); the query must outlive the binding.
    void bind(VehicleQuery* query);
    VehicleQuery* query() const { return query_; }

    // Hands rows to the view until `row` is among them.
    void fetchThrough(int row);
    // The record shown in `row` (the current row as it is being edited).
    const ExportRecord& record(int row) const;

signals:
    // The vehicle query's current row changed (or the rows were read again).
    void currentMoved();

private:
    void currentRowChanged() override;
    void rowsChanged() override;
    int available() const;

    VehicleQuery* query_ = nullptr;
    int fetched_ = 0;
    mutable std::unordered_map<int, ExportRecord> cache_;
};

} // namespace kobrenta
