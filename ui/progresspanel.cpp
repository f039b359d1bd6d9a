#include "ui/progresspanel.h"

#include "workflow/transferfigures.h"

#include <QLabel>
#include <QProgressBar>

namespace kobrenta {
namespace {

template <typename T> T* part(QWidget& panel, const char* name) {
    return panel.findChild<T*>(QString::fromLatin1(name));
}

// The labels change with every block of 1 kB, but each change costs a repaint when the window
// processes its events after the block: on loopback that made the window's upload 25 times
// slower than the batch's. Ten changes a second are more than the eye follows.
constexpr std::int64_t kLabelIntervalMs = 100;

} // namespace

ProgressPanel::ProgressPanel(QWidget& panel, char decimalPoint)
    : panel_(panel)
    , gauge_(part<QProgressBar>(panel, "Gauge1"))
    , transferred_(part<QLabel>(panel, "LabelPreneseno"))
    , remaining_(part<QLabel>(panel, "LabelZbyvCas"))
    , speed_(part<QLabel>(panel, "LabelRychlost"))
    , decimalPoint_(decimalPoint) {
    // The bar counts whole percent, so it repaints only when the percentage changes.
    gauge_->setRange(0, 100);
}

void ProgressPanel::begin() {
    elapsed_.start();
    labelsShownAt_.reset();
    panel_.show();
}

void ProgressPanel::end() {
    panel_.hide();
    transferred_->clear();
}

void ProgressPanel::transferBegins(TransferDirection, std::int64_t announcedSize) {
    maximum_ = announcedSize > 0 ? announcedSize : 0;
}

// Runs after every block of 1 kB: a few operations and, for an upload, three label texts.
void ProgressPanel::blockDone(TransferDirection direction, std::int64_t bytesSoFar) {
    const std::int64_t elapsedMs = elapsed_.isValid() ? elapsed_.elapsed() : 0;
    const TransferFigures figures = transferFigures(maximum_, bytesSoFar, elapsedMs, decimalPoint_);
    const bool percentChanged = figures.percent != gauge_->value();
    if (percentChanged) {
        gauge_->setValue(figures.percent);
    }
    if (direction != TransferDirection::Write ||
        !labelsDue(percentChanged, bytesSoFar, elapsedMs)) {
        return;
    }
    labelsShownAt_ = elapsedMs;
    transferred_->setText(QString::fromLatin1(figures.transferred));
    remaining_->setText(QString::fromLatin1(figures.remaining));
    speed_->setText(QString::fromLatin1(figures.speed));
}

// The first block of an upload and its last show their figures at once, exactly.
bool ProgressPanel::labelsDue(bool percentChanged, std::int64_t bytesSoFar,
                              std::int64_t elapsedMs) const {
    return !labelsShownAt_ || percentChanged || elapsedMs - *labelsShownAt_ >= kLabelIntervalMs ||
           (maximum_ > 0 && bytesSoFar >= maximum_);
}

} // namespace kobrenta
