#pragma once

// The photo selection dialog (Form_Foto): the six photos of the current vehicle, each with a
// box that says whether it goes into the advertisement. A change of a box is written to the
// vehicle at once; closing writes how many photos are chosen. Each opening starts from
// nothing, so it never shows what a previous vehicle left behind. The pictures come from the
// desktop's thumbnail cache when it holds them, so a vehicle opens at once the second time.

#include "store/vehiclequery.h"
#include "ui/thumbnailcache.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;

namespace kobrenta {

class DbText;
class WindowFeedback;

class PhotoDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSlots = 6;
    // The frame each photo is stretched into.
    static constexpr QSize kPictureSize{201, 150};

    explicit PhotoDialog(WindowFeedback& feedback, QWidget* parent = nullptr);

    // Shows the dialog modally for the current vehicle of `query`; returns when it closes.
    // Does nothing while the query has no current vehicle.
    void openFor(VehicleQuery& query);

    // Shows the current vehicle's photos and its choices; runs at each showing.
    void fillSlots();
    // A photo's box was clicked: its choice is written to the vehicle.
    void choosePhoto(int slot);
    // "Zobrazit všechny foto" and "Žádnou foto": every photo that can be chosen, or none.
    void chooseAllPhotos();
    void chooseNoPhotos();
    // On closing: how many photos are chosen, into ODESLI_FOTO.
    void writeChosenCount();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeading();
    void buildSlots();
    void buildBottom();
    void resetSlots();
    void readChoices();
    void showPictures();
    void enableNamedSlots();
    void setAllEnabled(bool choice);
    void writeChoice(int slot, bool choice);
    bool guarded(const std::function<void()>& action);

    WindowFeedback& feedback_;
    const ThumbnailCache thumbnails_;
    VehicleQuery* query_ = nullptr;
    std::array<QCheckBox*, kSlots> boxes_{};
    std::array<QLabel*, kSlots> pictures_{};
    QCheckBox* all_ = nullptr;
    QCheckBox* none_ = nullptr;
    DbText* title_ = nullptr;
    DbText* price_ = nullptr;
};

} // namespace kobrenta
