/*
 * Builds the vehicle page's controls at fixed pixel positions: the red header band with the drawn
 * logo, the two counts, the navigator and the progress panel, then the grid, the detail panel of
 * the current vehicle and the command buttons. The constructor must run the build steps before it
 * creates the selection, because VehicleSelection is given the grid, count labels, filter button
 * and flag boxes that those steps create. bind hands the stock's query to every data-aware control
 * and the stock to the selection, and release undoes this in reverse. The marking commands go
 * straight to the selection, while photos, send and close leave the page as signals.
 */
#include "ui/vehiclepage.h"

#include "controls/dbnavigator.h"
#include "controls/fieldformat.h"
#include "controls/vehiclegrid.h"
#include "ui/look.h"
#include "ui/messageboxes.h"
#include "ui/progresspanel.h"
#include "ui/selection.h"
#include "workflow/errorboundary.h"
#include "workflow/stockload.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <optional>

namespace kobrenta {
namespace {

using look::addButton;
using look::addLabel;
using look::colour;
using look::kNavy;
using look::kRed;
using look::pixelFont;

// The program's logo, drawn rather than shipped as a file.
QPixmap logoPicture() {
    // The 205 x 57 pixmap matches the logo label's size. The 3-pixel frame is centred on a
    // rectangle inset by 2.5, so its stroke runs from 1 to 204 across and from 1 to 56 down,
    // inside the pixmap.
    QPixmap logo(205, 57);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kNavy, 3));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 200, 52), 8, 8);
    painter.setPen(kRed);
    painter.setFont(pixelFont(24, true, QStringLiteral("Arial")));
    painter.drawText(QRect(0, 2, 205, 34), Qt::AlignCenter, QStringLiteral("Kobrenta"));
    painter.setPen(kNavy);
    painter.setFont(pixelFont(12, false, QStringLiteral("Arial")));
    painter.drawText(QRect(0, 32, 205, 20), Qt::AlignCenter, QString::fromUtf8("export vozidel"));
    return logo;
}

// The combined volume/power value: displayText formats each part under its own field's name, and
// the two parts are joined with a slash.
QString obsahVykon(const ExportRecord& record) {
    return displayText(field::OBSAH.name(), record.text(field::OBSAH)) + QStringLiteral("/") +
           displayText(field::VYKON.name(), record.text(field::VYKON));
}

} // namespace

VehiclePage::VehiclePage(WindowFeedback& feedback, std::function<int()> selectionLimit,
                         char decimalPoint, QWidget* parent)
    : QWidget(parent)
    , feedback_(feedback) {
    setObjectName(QStringLiteral("TabSheet1"));
    buildHeader(decimalPoint);
    grid_ = new VehicleGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setGeometry(10, 66, 765, 328);
    buildDetail();
    buildCommands();
    // This must come after the build steps: the grid, both count labels, the filter button and the
    // four flag boxes gathered here are created by buildHeader, buildCommands and buildDetail, and
    // would otherwise still be null.
    SelectionControls controls{grid_, totalCount_, selectedCount_, filterButton_, flagBoxes_};
    selection_ = new VehicleSelection(controls, feedback_, std::move(selectionLimit), this);
    connectSelection();
}

void VehiclePage::bind(OpenStock& stock) {
    // Kept so that refreshQuery can reach the query; the stock has to stay open until release.
    query_ = &stock.query();
    grid_->bind(query_);
    navigator_->bind(query_);
    for (DbText* text : detailTexts_) {
        text->bind(query_);
    }
    equipment_->bind(query_);
    selection_->attach(&stock);
}

void VehiclePage::release() {
    // Reverse of bind: the selection lets go of the stock first, and the query pointer is cleared
    // last, after which refreshQuery does nothing.
    selection_->attach(nullptr);
    equipment_->bind(nullptr);
    for (DbText* text : detailTexts_) {
        text->bind(nullptr);
    }
    navigator_->bind(nullptr);
    grid_->bind(nullptr);
    query_ = nullptr;
}

void VehiclePage::toggleCurrentMark() {
    selection_->toggleCurrent();
}

void VehiclePage::markAll() {
    selection_->markAll();
}

void VehiclePage::clearMarks() {
    selection_->clearMarks();
}

void VehiclePage::showOnlyMarked(bool on) {
    selection_->setFiltered(on);
}

void VehiclePage::connectSelection() {
    connect(grid_, &VehicleGrid::checkRow, selection_, &VehicleSelection::checkHandler);
    connect(grid_, &VehicleGrid::rowOpened, this, &VehiclePage::photosRequested);
    // A delete from the grid and a delete from the navigator both end in the same selection
    // handler.
    connect(grid_, &VehicleGrid::deleteRequested, selection_, &VehicleSelection::deleteCurrent);
    connect(navigator_, &DbNavigator::deleteRequested, selection_,
            &VehicleSelection::deleteCurrent);
    connect(navigator_, &DbNavigator::refreshRequested, this, &VehiclePage::refreshQuery);
    // Each box forwards its own index, 0 to 3 in flagBoxes_ order, captured by value; with the
    // selection as the context object, the connection ends when the selection is destroyed.
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i) {
        connect(flagBoxes_[i], &QCheckBox::clicked, selection_,
                [this, i] { selection_->flagClicked(static_cast<int>(i)); });
    }
}

// The navigator's "Obnovit": the rows read anew.
void VehiclePage::refreshQuery() {
    // An unbound page has no rows to read, so the counts are left as they are.
    if (query_ == nullptr) {
        return;
    }
    // Passing the query lets the boundary cancel an edit or append that the failed refresh opened;
    // the total is recounted whether the refresh succeeded or not.
    guarded([this] { query_->refresh(); }, errorReportOf(feedback_), query_);
    selection_->refreshTotalCount();
}

void VehiclePage::buildHeader(char decimalPoint) {
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("PanelHlavicka"));
    band->setAutoFillBackground(true);
    colour(band, QPalette::Window, kRed);
    band->setGeometry(0, 0, 790, 62);
    auto* logo = new QLabel(band);
    logo->setObjectName(QStringLiteral("ImageLogo"));
    logo->setAccessibleName(QString::fromUtf8("Logo Kobrenta"));
    logo->setPixmap(logoPicture());
    logo->setGeometry(4, 2, 205, 57);
    buildCounts(band);
    addLabel(band, QStringLiteral("EXPORT dat na Kobrenta"), QRect(354, 4, 260, 24), kNavy,
             pixelFont(17, true, QStringLiteral("Arial"), true))
        ->setObjectName(QStringLiteral("Label1"));
    // The title, the version text and the navigator stay within the progress panel's place
    // (352, 2; 408 x 54), so that the panel hides them whole during an upload.
    addLabel(band, QStringLiteral("Melvaron  - 7.10.2006"), QRect(620, 8, 136, 18), Qt::white,
             pixelFont(11))
        ->setObjectName(QStringLiteral("Label2"));
    navigator_ = new DbNavigator(band);
    navigator_->setObjectName(QStringLiteral("DBNavigator1"));
    navigator_->setGeometry(354, 31, 404, 24);
    progressPanel_ = new ProgressPanel(decimalPoint, band);
}

void VehiclePage::buildCounts(QWidget* band) {
    auto* counts = new QFrame(band);
    counts->setFrameShape(QFrame::Box);
    counts->setGeometry(214, 3, 132, 56);
    totalCount_ = addLabel(counts, QString(), QRect(4, 4, 124, 22), Qt::blue, pixelFont(16, true));
    totalCount_->setObjectName(QStringLiteral("Label15"));
    selectedCount_ =
        addLabel(counts, QString(), QRect(4, 30, 124, 22), Qt::white, pixelFont(16, true));
    selectedCount_->setObjectName(QStringLiteral("Label16"));
    for (QLabel* label : {totalCount_, selectedCount_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void VehiclePage::buildDetail() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelDetail"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(10, 398, 530, 132);
    auto* headline =
        addDetailText(panel, new DbText(field::ZNACKA_TYP.name()), QRect(6, 2, 340, 20),
                      pixelFont(16, true, QStringLiteral("Arial")));
    headline->setObjectName(QStringLiteral("DBTextZnackaTyp"));
    colour(headline, QPalette::WindowText, kRed);
    buildDetailValues(panel);
    // The equipment memo is kept apart from detailTexts_, so bind and release reach it by its own
    // call.
    equipment_ = new DbMemo(field::VYBAVA.name(), panel);
    equipment_->setObjectName(QStringLiteral("DBMemo1"));
    equipment_->setAccessibleName(QString::fromUtf8("Výbava vozidla"));
    equipment_->setGeometry(6, 96, 518, 32);
    buildFlagBoxes(panel);
}

DbText* VehiclePage::addDetailText(QWidget* panel, DbText* text, const QRect& where,
                                   const QFont& font) {
    // Reparents the text to the panel and records it in detailTexts_, which is how bind and
    // release find it; the same pointer is returned so the caller can name it.
    text->setParent(panel);
    text->setGeometry(where);
    text->setFont(font);
    colour(text, QPalette::WindowText, kNavy);
    detailTexts_.push_back(text);
    return text;
}

// Each value of the current vehicle beside its caption.
void VehiclePage::buildDetailValues(QWidget* panel) {
    // One row per shown value: its caption, the field it shows, where the caption and the value
    // go, the value's font and an optional alignment.
    struct Value {
        const char* caption;
        std::optional<FieldId> field; // none: volume and power together
        QRect captionAt;
        QRect valueAt;
        QFont font;
        Qt::Alignment alignment = {}; // none: the field's own
    };
    const QFont arial = pixelFont(16, true, QStringLiteral("Arial"));
    const Value values[] = {
        {"cena:", field::CENA_VOZIDLA, QRect(350, 2, 40, 20), QRect(390, 2, 134, 20), arial},
        {"zak č.:", field::CJ, QRect(6, 24, 64, 18), QRect(72, 24, 96, 18), pixelFont(11, true),
         Qt::AlignRight | Qt::AlignVCenter},
        {"vyrobeno:", field::DATUM_VYROBY, QRect(6, 42, 64, 18), QRect(72, 42, 96, 18),
         pixelFont(11, true)},
        {"najeto:", field::NAJETO, QRect(6, 60, 64, 18), QRect(72, 60, 96, 18),
         pixelFont(11, true)},
        {"obsah/výk.:", std::nullopt, QRect(346, 24, 70, 18), QRect(416, 24, 110, 18),
         pixelFont(11)},
        {"palivo:", field::PALIVO, QRect(176, 24, 64, 18), QRect(242, 24, 96, 18), pixelFont(11)},
        {"barva:", field::BARVA, QRect(176, 42, 64, 18), QRect(242, 42, 96, 18), pixelFont(11)},
        {"STK do:", field::STK_DO, QRect(176, 60, 64, 18), QRect(242, 60, 96, 18),
         pixelFont(11, true)},
        {"pozn.:", field::VYBAVA_DO_POZNAMKY, QRect(6, 78, 40, 16), QRect(48, 78, 476, 16),
         pixelFont(11)},
    };
    for (const Value& value : values) {
        addLabel(panel, QString::fromUtf8(value.caption), value.captionAt, Qt::black,
                 pixelFont(13));
        // The row without a field gets a DbText fed by obsahVykon instead, and its object name
        // becomes DBText_OBSAH_VYKON.
        DbText* text = value.field ? new DbText(value.field->name()) : new DbText(obsahVykon);
        const std::string_view name = value.field ? value.field->name() : "OBSAH_VYKON";
        addDetailText(panel, text, value.valueAt, value.font)
            ->setObjectName(QStringLiteral("DBText_") +
                            QLatin1String(name.data(), static_cast<qsizetype>(name.size())));
        // An empty alignment keeps the DbText's own; of these rows only "zak č.:" sets one,
        // right-aligned and vertically centred.
        if (value.alignment != Qt::Alignment{}) {
            text->setAlignment(value.alignment);
        }
    }
}

void VehiclePage::buildFlagBoxes(QWidget* panel) {
    const char* flags[][2] = {{"CheckBoxLPG", "LPG"},
                              {"CheckBoxMetal", "Metalíza"},
                              {"CheckBoxServisKn", "Servisní kn."},
                              {"CheckBoxPrvniMaj", "První majitel"}};
    // Two columns of two rows: i % 2 picks the column and i / 2 the row. Box 3 therefore sits at x
    // 346 + 84 = 430, y 44 + 18 = 62, and is 100 wide, while the boxes in the left column are 84
    // wide. The loop runs over flagBoxes_.size(), four, which is the number of rows in flags.
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(flags[i][1]), panel);
        box->setObjectName(QString::fromLatin1(flags[i][0]));
        box->setGeometry(346 + static_cast<int>(i % 2) * 84, 44 + static_cast<int>(i / 2) * 18,
                         i % 2 == 0 ? 84 : 100, 18);
        flagBoxes_[i] = box;
    }
}

void VehiclePage::buildCommands() {
    connect(addButton(this, "Button7", "Označ řádek", QRect(548, 400, 110, 25)),
            &QPushButton::clicked, this, &VehiclePage::toggleCurrentMark);
    connect(addButton(this, "Button8", "Vyber vše", QRect(664, 400, 110, 25)),
            &QPushButton::clicked, this, &VehiclePage::markAll);
    connect(addButton(this, "Button6", "Zruš značky", QRect(548, 428, 110, 25)),
            &QPushButton::clicked, this, &VehiclePage::clearMarks);
    filterButton_ = addButton(this, "SpeedButtonVybrane", "Jen vybrané", QRect(664, 428, 110, 25));
    // Checkable, so its clicked signal carries the new checked state into showOnlyMarked.
    filterButton_->setCheckable(true);
    connect(filterButton_, &QPushButton::clicked, this, &VehiclePage::showOnlyMarked);
    auto* photos = addButton(this, "BitBtnFOTO", "  Zobraz FOTO", QRect(548, 456, 226, 25));
    photos->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    // The photos button raises the same signal as opening a grid row.
    connect(photos, &QPushButton::clicked, this, &VehiclePage::photosRequested);
    auto* send =
        addButton(this, "BitBtn3", "Odeslat inzerci na Kobrenta", QRect(548, 484, 226, 25), true);
    send->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    connect(send, &QPushButton::clicked, this, &VehiclePage::sendRequested);
    auto* close = addButton(this, "BitBtn4", "Zavřít", QRect(664, 512, 110, 22), true);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QPushButton::clicked, this, &VehiclePage::closeRequested);
}

} // namespace kobrenta
