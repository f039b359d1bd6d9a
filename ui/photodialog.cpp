/*
 * A modal dialog that shows up to six photos of the current vehicle of a VehicleQuery, each with a
 * check box, and writes every choice straight back to the query. openFor binds the query and runs
 * exec. Each showing resets the slots, ticks the stored choices, loads the pictures in parallel
 * and, if that succeeds, enables the boxes of slots that name a path. Writes and picture loading
 * go through guarded, which hands any failure to the window's error report. Every close passes
 * through done, which writes the count of chosen photos.
 */
#include "ui/photodialog.h"

#include "base/paths.h"
#include "controls/dbcontrols.h"
#include "controls/fieldformat.h"
#include "ui/look.h"
#include "ui/messageboxes.h"
#include "ui/thumbnailcache.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <filesystem>
#include <future>
#include <string>

namespace kobrenta {
namespace {

using look::kNavy;
using look::kTeal;
using look::pixelFont;

FieldId pathField(int slot) {
    return field::foto(static_cast<std::size_t>(slot));
}

FieldId choiceField(int slot) {
    return field::zobFoto(static_cast<std::size_t>(slot));
}

} // namespace

PhotoDialog::PhotoDialog(WindowFeedback& feedback, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , feedback_(feedback) {
    setObjectName(QStringLiteral("Form_Foto"));
    setWindowTitle(QString::fromUtf8("Výběr fotografií k  přenosu na dLumo"));
    setFixedSize(738, 553);
    setModal(true);
    buildHeading();
    buildSlots();
    buildBottom();
}

void PhotoDialog::buildHeading() {
    auto* heading =
        new QLabel(QString::fromUtf8("Vyberte fotografie které budou zobrazeny na Kobrenta"), this);
    heading->setFont(pixelFont(23, false));
    look::colour(heading, QPalette::WindowText, kTeal);
    heading->setGeometry(24, 8, 690, 32);
    title_ = new DbText(field::ZNACKA_TYP.name(), this);
    title_->setObjectName(QStringLiteral("DBTextZnacka"));
    title_->setFont(pixelFont(16, true, QStringLiteral("Arial")));
    look::colour(title_, QPalette::WindowText, Qt::red);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->setGeometry(24, 44, 420, 24);
    auto* priceCaption = new QLabel(QStringLiteral("cena:"), this);
    priceCaption->setGeometry(470, 44, 40, 24);
    price_ = new DbText(field::CENA_VOZIDLA.name(), this);
    price_->setObjectName(QStringLiteral("DBTextCena"));
    price_->setFont(pixelFont(16, true, QStringLiteral("Arial")));
    look::colour(price_, QPalette::WindowText, kNavy);
    price_->setGeometry(510, 44, 150, 24);
}

void PhotoDialog::buildSlots() {
    for (int slot = 0; slot < kSlots; ++slot) {
        // The slots form three columns 241 px apart and rows 186 px apart. For example, slot 4 is
        // in column 1, row 1, at x 265, y 262.
        const int x = 24 + (slot % 3) * 241;
        const int y = 76 + (slot / 3) * 186;
        auto* box = new QCheckBox(QString::fromUtf8("Zobrazit foto č. %1").arg(slot + 1), this);
        box->setObjectName(QStringLiteral("CheckBoxFoto%1").arg(slot + 1));
        box->setFont(pixelFont(16, false));
        box->setGeometry(x, y, 201, 20);
        // `slot` is captured by value, so each box reports its own index.
        connect(box, &QCheckBox::clicked, this, [this, slot] { choosePhoto(slot); });
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Image%1").arg(slot + 1));
        picture->setAccessibleName(QString::fromUtf8("Foto č. %1").arg(slot + 1));
        picture->setFrameShape(QFrame::Box);
        picture->setScaledContents(true);
        // The picture sits 22 px below its 20 px high box.
        picture->setGeometry(x, y + 22, kPictureSize.width(), kPictureSize.height());
        boxes_[static_cast<std::size_t>(slot)] = box;
        pictures_[static_cast<std::size_t>(slot)] = picture;
    }
}

void PhotoDialog::buildBottom() {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(24, 460, 460, 64);
    all_ = new QCheckBox(QString::fromUtf8("Zobrazit všechny foto"), frame);
    all_->setObjectName(QStringLiteral("CheckBoxVsechny"));
    none_ = new QCheckBox(QString::fromUtf8("Žádnou foto"), frame);
    none_->setObjectName(QStringLiteral("CheckBoxZadnou"));
    for (QCheckBox* box : {all_, none_}) {
        box->setFont(pixelFont(16, false));
        look::colour(box, QPalette::WindowText, kNavy);
    }
    all_->setGeometry(12, 8, 300, 22);
    none_->setGeometry(12, 34, 300, 22);
    connect(all_, &QCheckBox::clicked, this, &PhotoDialog::chooseAllPhotos);
    connect(none_, &QCheckBox::clicked, this, &PhotoDialog::chooseNoPhotos);
    auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                  QString::fromUtf8("Zavřít"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    close->setFont(pixelFont(11, true));
    close->setGeometry(560, 478, 150, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void PhotoDialog::openFor(VehicleQuery& query) {
    // Without an open query or a current record there is nothing to bind, so the dialog is not
    // shown.
    if (!query.isOpen() || query.isEmpty()) {
        return;
    }
    query_ = &query;
    title_->bind(query_);
    price_->bind(query_);
    // exec blocks until the dialog closes. showEvent fills the slots from query_, so query_ must
    // be set before exec is called.
    exec();
    // Unbinding after exec means no widget still points at the query once the dialog has closed.
    title_->bind(nullptr);
    price_->bind(nullptr);
    query_ = nullptr;
}

void PhotoDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing refills the slots from whatever query is bound at that moment.
    fillSlots();
}

void PhotoDialog::fillSlots() {
    // The reset runs even without a query, so a dialog shown unbound has empty, disabled slots.
    resetSlots();
    if (query_ == nullptr) {
        return;
    }
    readChoices();
    // A picture that cannot be read ends the opening: its error is shown, the slot stays
    // empty, the later slots stay as reset.
    if (guarded([this] { showPictures(); })) {
        // Only a picture pass that succeeds fully goes on to enable the boxes of slots that name a
        // path.
        enableNamedSlots();
    }
}

void PhotoDialog::resetSlots() {
    for (int slot = 0; slot < kSlots; ++slot) {
        pictures_[static_cast<std::size_t>(slot)]->clear();
        pictures_[static_cast<std::size_t>(slot)]->hide();
        boxes_[static_cast<std::size_t>(slot)]->setEnabled(false);
        boxes_[static_cast<std::size_t>(slot)]->setChecked(false);
    }
}

void PhotoDialog::readChoices() {
    for (int slot = 0; slot < kSlots; ++slot) {
        // Only "yes" needs handling here, because the reset has already unticked every box.
        if (query_->isYes(choiceField(slot))) {
            boxes_[static_cast<std::size_t>(slot)]->setChecked(true);
        }
    }
}

// The photos are read side by side on worker threads (from the thumbnail cache or decoded;
// either touches nothing but its own files and image); they are shown strictly in slot
// order, so the first picture that fails stops the opening exactly there. A photo that is
// missing or is no regular file is skipped before the cache is asked, so an old thumbnail
// never stands in for it.
void PhotoDialog::showPictures() {
    // A default-constructed future is not valid. Slots without a regular file keep such a future
    // and are skipped in the second loop.
    std::array<std::future<QImage>, kSlots> decodes;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::filesystem::path path = fsPath(query_->text(pathField(slot)));
        if (const auto stamp = regularFileStamp(path)) {
            decodes[static_cast<std::size_t>(slot)] =
                std::async(std::launch::async, [this, path, stamp = *stamp] {
                    return thumbnails_.picture(path, stamp, kPictureSize);
                });
        }
    }
    // decode.get() waits for its own slot's worker and rethrows that worker's failure. If it
    // throws, the remaining std::async futures block in their destructors until their workers
    // finish, so no task outlives this function.
    for (int slot = 0; slot < kSlots; ++slot) {
        auto& decode = decodes[static_cast<std::size_t>(slot)];
        if (!decode.valid()) {
            continue;
        }
        QLabel* picture = pictures_[static_cast<std::size_t>(slot)];
        // The slot is shown and its box enabled before get, so a picture that fails still leaves a
        // visible frame with a usable box.
        picture->show();
        boxes_[static_cast<std::size_t>(slot)]->setEnabled(true);
        picture->setPixmap(QPixmap::fromImage(decode.get()));
    }
}

void PhotoDialog::enableNamedSlots() {
    for (int slot = 0; slot < kSlots; ++slot) {
        // Boxes are enabled by the field alone: a path that names no file still gets a usable box.
        if (!query_->text(pathField(slot)).empty()) {
            boxes_[static_cast<std::size_t>(slot)]->setEnabled(true);
        }
    }
}

void PhotoDialog::choosePhoto(int slot) {
    if (query_ != nullptr) {
        // By the time clicked fires, the box has already toggled, so isChecked gives the new
        // choice.
        guarded([&] { writeChoice(slot, boxes_[static_cast<std::size_t>(slot)]->isChecked()); });
    }
}

void PhotoDialog::writeChoice(int slot, bool choice) {
    // The change is posted immediately: one record write per click.
    query_->edit();
    query_->setYes(choiceField(slot), choice);
    query_->post();
}

void PhotoDialog::setAllEnabled(bool choice) {
    if (query_ == nullptr) {
        return;
    }
    guarded([&] {
        query_->edit();
        for (int slot = 0; slot < kSlots; ++slot) {
            QCheckBox* box = boxes_[static_cast<std::size_t>(slot)];
            // Disabled slots keep both their box and their stored choice. For example, with photos
            // only in slots 0 and 1, "all" ticks just those two.
            if (box->isEnabled()) {
                box->setChecked(choice);
                query_->setYes(choiceField(slot), choice);
            }
        }
        // A single post covers the whole batch.
        query_->post();
    });
}

void PhotoDialog::chooseAllPhotos() {
    setAllEnabled(true);
    // A click on all_ always chooses every enabled photo, whatever state all_ itself toggles to;
    // only none_ is unticked.
    none_->setChecked(false);
}

void PhotoDialog::chooseNoPhotos() {
    setAllEnabled(false);
    all_->setChecked(false);
}

void PhotoDialog::writeChosenCount() {
    if (query_ == nullptr) {
        return;
    }
    guarded([this] {
        int chosen = 0;
        for (int slot = 0; slot < kSlots; ++slot) {
            // The count comes from the stored choices, not from the boxes, so a choice left in a
            // disabled slot still counts.
            chosen += query_->isYes(choiceField(slot)) ? 1 : 0;
        }
        query_->edit();
        // The count is stored as decimal text, for example "3".
        query_->setText(field::ODESLI_FOTO, std::to_string(chosen));
        query_->post();
    });
}

void PhotoDialog::done(int result) {
    // accept and reject both end here, so the count is written on every way out, before the dialog
    // closes.
    writeChosenCount();
    QDialog::done(result);
}

// A failed write or picture is shown by the general error report; false then.
bool PhotoDialog::guarded(const std::function<void()>& action) {
    // query_ is passed along with a report bound to feedback_. Every caller reaches this only
    // while query_ is set.
    return kobrenta::guarded(action, errorReportOf(feedback_), query_);
}

} // namespace kobrenta
