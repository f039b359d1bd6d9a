#include "ui/progresspanel.h"

#include "ui/look.h"
#include "workflow/transferfigures.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace kobrenta {
namespace {

// The figures change with every block of 1 kB, but each change costs a repaint when the
// window processes its events after the block: on loopback, repainting the labels after every
// block made the window's upload 25 times slower than the batch's, and the bar's hundred
// repaints still made it three times slower. Twenty refreshes a second are more than the eye
// follows; on a real line the bar still moves at each whole percent.
constexpr std::int64_t kRefreshIntervalMs = 50;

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

} // namespace

ProgressPanel::ProgressPanel(char decimalPoint, QWidget* parent)
    : QFrame(parent)
    , decimalPoint_(decimalPoint) {
    setObjectName(QStringLiteral("Panel1"));
    setAutoFillBackground(true);
    look::colour(this, QPalette::Window, Qt::white);
    setGeometry(352, 2, 408, 54);
    buildBackground();
    buildLabels();
    buildStopButton();
    hide();
}

void ProgressPanel::buildBackground() {
    auto* shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape2"));
    shape->setAutoFillBackground(true);
    look::colour(shape, QPalette::Window, look::kPaleYellow);
    shape->setGeometry(5, 6, 401, 48);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setGeometry(13, 11, 308, 20);
    gauge_->setValue(0);
    look::colour(gauge_, QPalette::Highlight, look::kNavy);
    // The bar counts whole percent, so it repaints only when the percentage changes.
    gauge_->setRange(0, 100);
}

// The captions in blue, each followed by its figure in red and bold.
void ProgressPanel::buildLabels() {
    struct PanelLabel {
        const char* name;
        const char* text;
        QRect where;
        QLabel* ProgressPanel::*figure; // nullptr: a caption
    };
    const PanelLabel labels[] = {
        {"Label28", "Přeneseno:", QRect(13, 37, 60, 14), nullptr},
        {"LabelPreneseno", "Přeneseno:", QRect(73, 38, 86, 14), &ProgressPanel::transferred_},
        {"Label29", "Zbývající čas:", QRect(161, 38, 71, 14), nullptr},
        {"LabelZbyvCas", "Čas", QRect(232, 38, 56, 14), &ProgressPanel::remaining_},
        {"Label30", "Přenos:", QRect(290, 38, 41, 14), nullptr},
        {"LabelRychlost", "Rychlost", QRect(331, 38, 74, 14), &ProgressPanel::speed_},
    };
    for (const PanelLabel& label : labels) {
        const bool figure = label.figure != nullptr;
        QLabel* added = look::addLabel(this, QString::fromUtf8(label.text), label.where,
                                       figure ? look::kRed : Qt::blue, look::pixelFont(11, figure));
        added->setObjectName(QString::fromLatin1(label.name));
        if (figure) {
            this->*label.figure = added;
        } else {
            fitWidth(added);
        }
    }
}

void ProgressPanel::buildStopButton() {
    auto* stop = look::addButton(this, "BitBtnStop", "STOP", QRect(324, 10, 78, 25));
    stop->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    stop->setToolTip(QString::fromUtf8("Přerušit přenos dat na dLumo"));
    stop->setCursor(Qt::ArrowCursor);
    connect(stop, &QPushButton::clicked, this, &ProgressPanel::stopClicked);
}

void ProgressPanel::begin() {
    elapsed_.start();
    show();
}

void ProgressPanel::stored() {
    transferred_->clear();
}

void ProgressPanel::end() {
    hide();
}

void ProgressPanel::transferBegins(TransferDirection, std::int64_t announcedSize) {
    maximum_ = announcedSize > 0 ? announcedSize : 0;
    shownAt_.reset();
}

// Runs after every block of 1 kB: a few operations and, for an upload, three label texts.
void ProgressPanel::blockDone(TransferDirection direction, std::int64_t bytesSoFar) {
    const std::int64_t elapsedMs = elapsed_.isValid() ? elapsed_.elapsed() : 0;
    if (!refreshDue(bytesSoFar, elapsedMs)) {
        return;
    }
    shownAt_ = elapsedMs;
    const TransferFigures figures = transferFigures(maximum_, bytesSoFar, elapsedMs, decimalPoint_);
    if (figures.percent != gauge_->value()) {
        gauge_->setValue(figures.percent);
    }
    if (direction != TransferDirection::Write) {
        return;
    }
    transferred_->setText(QString::fromLatin1(figures.transferred));
    remaining_->setText(QString::fromLatin1(figures.remaining));
    speed_->setText(QString::fromLatin1(figures.speed));
}

// The first block of a transfer and its last show their figures at once, exactly.
bool ProgressPanel::refreshDue(std::int64_t bytesSoFar, std::int64_t elapsedMs) const {
    return !shownAt_ || (maximum_ > 0 && bytesSoFar >= maximum_) ||
           elapsedMs - *shownAt_ >= kRefreshIntervalMs;
}

} // namespace kobrenta
