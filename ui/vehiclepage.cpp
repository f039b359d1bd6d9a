// The pages of the main window: the vehicle page with its header band, grid, detail panel
// and commands, the hidden commands, and the progress page.

#include "controls/dbcontrols.h"
#include "controls/dbnavigator.h"
#include "controls/fieldformat.h"
#include "controls/vehiclegrid.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"
#include "ui/selection.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace kobrenta {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(Qt::red);

QFont pixelFont(int pixels, bool bold = false, const QString& family = {}, bool italic = false) {
    QFont font;
    font.setItalic(italic);
    if (!family.isEmpty()) {
        font.setFamilies(
            {family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    }
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void colour(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QLabel* addLabel(QWidget* parent, const QString& text, const QRect& where, const QColor& color,
                 const QFont& font) {
    auto* label = new QLabel(text, parent);
    colour(label, QPalette::WindowText, color);
    label->setFont(font);
    label->setGeometry(where);
    return label;
}

// The panel's captions keep the places of the dealer's screens, which were measured for a
// narrower face than most systems have: a caption wider than its room is narrowed (a
// condensed face where there is one) until it fits.
void fitWidth(QLabel* label) {
    QFont font = label->font();
    for (int stretch = 95;
         stretch >= 70 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width();
         stretch -= 5) {
        font.setStretch(stretch);
    }
    label->setFont(font);
}

// The panel's captions in blue, each followed by its figure in red and bold.
void addPanelLabels(QWidget* panel) {
    struct PanelLabel {
        const char* name;
        const char* text;
        QRect where;
        bool value; // red and bold: a figure of the transfer
    };
    const PanelLabel labels[] = {
        {"Label28", "Přeneseno:", QRect(13, 37, 60, 14), false},
        {"LabelPreneseno", "Přeneseno:", QRect(73, 38, 86, 14), true},
        {"Label29", "Zbývající čas:", QRect(161, 38, 71, 14), false},
        {"LabelZbyvCas", "Čas", QRect(232, 38, 56, 14), true},
        {"Label30", "Přenos:", QRect(290, 38, 41, 14), false},
        {"LabelRychlost", "Rychlost", QRect(331, 38, 74, 14), true},
    };
    for (const PanelLabel& label : labels) {
        QLabel* added = addLabel(panel, QString::fromUtf8(label.text), label.where,
                                 label.value ? kRed : Qt::blue, pixelFont(11, label.value));
        added->setObjectName(QString::fromLatin1(label.name));
        if (!label.value) {
            fitWidth(added);
        }
    }
}

// The program's logo, drawn rather than shipped as a file.
QPixmap logoPicture() {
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

QString obsahVykon(const ExportRecord& record) {
    return displayText("OBSAH", record.text("OBSAH")) + QStringLiteral("/") +
           displayText("VYKON", record.text("VYKON"));
}

} // namespace

QPushButton* MainWindow::addButton(QWidget* parent, const char* name, const char* caption,
                                   QRect where, bool bold) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    if (bold) {
        button->setFont(pixelFont(11, true));
    }
    return button;
}

QWidget* MainWindow::buildVehiclePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    buildHeader(page);
    grid_ = new VehicleGrid(page);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setGeometry(10, 66, 765, 328);
    buildDetail(page);
    buildCommands(page);
    SelectionControls controls{grid_, totalCount_, selectedCount_, filterButton_, flagBoxes_};
    selection_ = new VehicleSelection(
        controls, feedback_, [this] { return state_.settings.selectionLimit; }, this);
    connectSelection();
    return page;
}

void MainWindow::connectSelection() {
    connect(grid_, &VehicleGrid::checkRow, selection_, &VehicleSelection::checkHandler);
    connect(grid_, &VehicleGrid::rowOpened, this, &MainWindow::BitBtnFOTOClick);
    connect(grid_, &VehicleGrid::deleteRequested, selection_, &VehicleSelection::deleteCurrent);
    connect(navigator_, &DbNavigator::deleteRequested, selection_,
            &VehicleSelection::deleteCurrent);
    connect(navigator_, &DbNavigator::refreshRequested, this, [this] {
        if (stock_) {
            guarded([this] { stock_->query().refresh(); });
            selection_->refreshTotalCount();
        }
    });
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i) {
        connect(flagBoxes_[i], &QCheckBox::clicked, selection_,
                [this, i] { selection_->flagClicked(static_cast<int>(i)); });
    }
}

void MainWindow::buildHeader(QWidget* page) {
    auto* band = new QFrame(page);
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
    buildProgressPanel(band);
}

void MainWindow::buildCounts(QWidget* band) {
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

// The progress panel of a send: hidden until the upload shows it, over the title and the
// navigator.
void MainWindow::buildProgressPanel(QWidget* band) {
    auto* panel = new QFrame(band);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    colour(panel, QPalette::Window, Qt::white);
    panel->setGeometry(352, 2, 408, 54);
    auto* shape = new QFrame(panel);
    shape->setObjectName(QStringLiteral("Shape2"));
    shape->setAutoFillBackground(true);
    colour(shape, QPalette::Window, QColor(255, 255, 153));
    shape->setGeometry(5, 6, 401, 48);
    auto* gauge = new QProgressBar(panel);
    gauge->setObjectName(QStringLiteral("Gauge1"));
    gauge->setGeometry(13, 11, 308, 20);
    gauge->setValue(0);
    colour(gauge, QPalette::Highlight, kNavy);
    addPanelLabels(panel);
    auto* stop = addButton(panel, "BitBtnStop", "STOP", QRect(324, 10, 78, 25));
    stop->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    stop->setToolTip(QString::fromUtf8("Přerušit přenos dat na dLumo"));
    stop->setCursor(Qt::ArrowCursor);
    connect(stop, &QPushButton::clicked, this, &MainWindow::BitBtnStopClick);
    panel->hide();
    progressPanel_ = panel;
}

void MainWindow::buildDetail(QWidget* page) {
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("PanelDetail"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(10, 398, 530, 132);
    auto* headline = addDetailText(panel, new DbText("ZNACKA_TYP"), QRect(6, 2, 340, 20),
                                   pixelFont(16, true, QStringLiteral("Arial")));
    headline->setObjectName(QStringLiteral("DBTextZnackaTyp"));
    colour(headline, QPalette::WindowText, kRed);
    buildDetailValues(panel);
    equipment_ = new DbMemo("VYBAVA", panel);
    equipment_->setObjectName(QStringLiteral("DBMemo1"));
    equipment_->setAccessibleName(QString::fromUtf8("Výbava vozidla"));
    equipment_->setGeometry(6, 96, 518, 32);
    buildFlagBoxes(panel);
}

DbText* MainWindow::addDetailText(QWidget* panel, DbText* text, const QRect& where,
                                  const QFont& font) {
    text->setParent(panel);
    text->setGeometry(where);
    text->setFont(font);
    colour(text, QPalette::WindowText, kNavy);
    detailTexts_.push_back(text);
    return text;
}

// Each value of the current vehicle beside its caption.
void MainWindow::buildDetailValues(QWidget* panel) {
    struct Value {
        const char* caption;
        const char* field; // nullptr: volume and power together
        QRect captionAt;
        QRect valueAt;
        QFont font;
        Qt::Alignment alignment = {}; // none: the field's own
    };
    const QFont arial = pixelFont(16, true, QStringLiteral("Arial"));
    const Value values[] = {
        {"cena:", "CENA_VOZIDLA", QRect(350, 2, 40, 20), QRect(390, 2, 134, 20), arial},
        {"zak č.:", "CJ", QRect(6, 24, 64, 18), QRect(72, 24, 96, 18), pixelFont(11, true),
         Qt::AlignRight | Qt::AlignVCenter},
        {"vyrobeno:", "DATUM_VYROBY", QRect(6, 42, 64, 18), QRect(72, 42, 96, 18),
         pixelFont(11, true)},
        {"najeto:", "NAJETO", QRect(6, 60, 64, 18), QRect(72, 60, 96, 18), pixelFont(11, true)},
        {"obsah/výk.:", nullptr, QRect(346, 24, 70, 18), QRect(416, 24, 110, 18), pixelFont(11)},
        {"palivo:", "PALIVO", QRect(176, 24, 64, 18), QRect(242, 24, 96, 18), pixelFont(11)},
        {"barva:", "BARVA", QRect(176, 42, 64, 18), QRect(242, 42, 96, 18), pixelFont(11)},
        {"STK do:", "STK_DO", QRect(176, 60, 64, 18), QRect(242, 60, 96, 18), pixelFont(11, true)},
        {"pozn.:", "VYBAVA_DO_POZNAMKY", QRect(6, 78, 40, 16), QRect(48, 78, 476, 16),
         pixelFont(11)},
    };
    for (const Value& value : values) {
        addLabel(panel, QString::fromUtf8(value.caption), value.captionAt, Qt::black,
                 pixelFont(13));
        DbText* text = value.field != nullptr ? new DbText(value.field) : new DbText(obsahVykon);
        addDetailText(panel, text, value.valueAt, value.font)
            ->setObjectName(QStringLiteral("DBText_") +
                            QLatin1String(value.field != nullptr ? value.field : "OBSAH_VYKON"));
        if (value.alignment != Qt::Alignment{}) {
            text->setAlignment(value.alignment);
        }
    }
}

void MainWindow::buildFlagBoxes(QWidget* panel) {
    const char* flags[][2] = {{"CheckBoxLPG", "LPG"},
                              {"CheckBoxMetal", "Metalíza"},
                              {"CheckBoxServisKn", "Servisní kn."},
                              {"CheckBoxPrvniMaj", "První majitel"}};
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(flags[i][1]), panel);
        box->setObjectName(QString::fromLatin1(flags[i][0]));
        box->setGeometry(346 + static_cast<int>(i % 2) * 84, 44 + static_cast<int>(i / 2) * 18,
                         i % 2 == 0 ? 84 : 100, 18);
        flagBoxes_[i] = box;
    }
}

void MainWindow::buildCommands(QWidget* page) {
    connect(addButton(page, "Button7", "Označ řádek", QRect(548, 400, 110, 25)),
            &QPushButton::clicked, this, &MainWindow::Button7Click);
    connect(addButton(page, "Button8", "Vyber vše", QRect(664, 400, 110, 25)),
            &QPushButton::clicked, this, &MainWindow::Button8Click);
    connect(addButton(page, "Button6", "Zruš značky", QRect(548, 428, 110, 25)),
            &QPushButton::clicked, this, &MainWindow::Button6Click);
    filterButton_ = addButton(page, "SpeedButtonVybrane", "Jen vybrané", QRect(664, 428, 110, 25));
    filterButton_->setCheckable(true);
    connect(filterButton_, &QPushButton::clicked, this, &MainWindow::SpeedButtonVybraneClick);
    auto* photos = addButton(page, "BitBtnFOTO", "  Zobraz FOTO", QRect(548, 456, 226, 25));
    photos->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    connect(photos, &QPushButton::clicked, this, &MainWindow::BitBtnFOTOClick);
    auto* send =
        addButton(page, "BitBtn3", "Odeslat inzerci na Kobrenta", QRect(548, 484, 226, 25), true);
    send->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    connect(send, &QPushButton::clicked, this, &MainWindow::BitBtn3Click);
    auto* close = addButton(page, "BitBtn4", "Zavřít", QRect(664, 512, 110, 22), true);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QPushButton::clicked, this, &MainWindow::BitBtn4Click);
}

// The steps behind the visible commands, as buttons that are never shown.
void MainWindow::buildHiddenCommands(QWidget* page, QWidget* settingsPage) {
    struct Hidden {
        QWidget* parent;
        const char* name;
        const char* caption;
        void (MainWindow::*handler)();
    };
    const Hidden hidden[] = {
        {page, "Button1", "Vytvoř databázi", &MainWindow::Button1Click},
        {page, "Button4", "Vytvoř databází", &MainWindow::Button1Click},
        {settingsPage, "Button9", "Vytvoř databází", &MainWindow::Button1Click},
        {page, "Button2", "Načti data", &MainWindow::Button2Click},
        {page, "Button3", "Vytvoř ASCII", &MainWindow::Button3Click},
        {page, "BitBtn2", "Generuj XML", &MainWindow::BitBtn2Click},
        {page, "ButtonAktual", "Aktual", &MainWindow::ButtonAktualClick},
        {page, "ButtonFTP", "načti FTP", &MainWindow::ButtonFTPClick},
        {page, "Button5", "Odešli XML", &MainWindow::Button5Click},
    };
    for (const Hidden& command : hidden) {
        QPushButton* button = addButton(command.parent, command.name, command.caption, QRect());
        connect(button, &QPushButton::clicked, this, command.handler);
        button->hide();
    }
}

QWidget* MainWindow::buildProgressPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Prubeh"));
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("Panel2"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(8, 8, 761, 457);
    resultFrame_ = frame;
    closeProgress_ = addButton(page, "BitBtn1", "Zavřít", QRect(320, 483, 209, 30), true);
    connect(closeProgress_, &QPushButton::clicked, this, &MainWindow::BitBtn4Click);
    connect(addButton(page, "BitBtn5", "Přerušit přenos", QRect(8, 483, 137, 30), true),
            &QPushButton::clicked, this, &MainWindow::BitBtn4Click);
    return page;
}

} // namespace kobrenta
