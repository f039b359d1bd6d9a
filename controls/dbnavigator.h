#pragma once

// The record navigator of the vehicle query: "První", "Předch", "Další", "Posled", "Smazat"
// and "Obnovit", each a button with a glyph left of its caption. The four buttons a user
// never needs here ("Přidat", "Opravit", "Uložit", "Storno") exist hidden. Deleting asks its
// question through the owner (deleteRequested); the owner deletes.

#include "store/vehiclequery.h"

#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace kobrenta {

class DbNavigator : public QWidget, private VehicleQueryObserver {
    Q_OBJECT
public:
    explicit DbNavigator(QWidget* parent = nullptr);
    // Moves `query` (nothing for nullptr); the query must outlive the binding.
    void bind(VehicleQuery* query);
    ~DbNavigator() override;

    QPushButton* button(const char* objectName) const;

signals:
    void deleteRequested();
    void refreshRequested();

private:
    QPushButton* addButton(const char* name, const char* caption, QStyle::StandardPixmap glyph);
    void currentRowChanged() override;
    void rowsChanged() override { currentRowChanged(); }
    void run(void (VehicleQuery::*step)());

    VehicleQuery* query_ = nullptr;
};

} // namespace kobrenta
