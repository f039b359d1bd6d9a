#include "ui/progresspanel.h"

#include "workflow/transferfigures.h"

#include <QLabel>
#include <QProgressBar>

namespace kobrenta {
namespace {

template <typename T> T* part(QWidget& panel, const char* name) {
    return panel.findChild<T*>(QString::fromLatin1(name));
}

// The figures change with every block of 1 kB, but each change costs a repaint when the
// window processes its events after the block: on loopback, repainting the labels after every
// block made the window's upload 25 times slower than the batch's, and the bar's hundred
// repaints still made it three times slower. Twenty refreshes a second are more than the eye
// follows; on a real line the bar still moves at each whole percent.
constexpr std::int64_t kRefreshIntervalMs = 50;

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
    panel_.show();
}

void ProgressPanel::stored() {
    transferred_->clear();
}

void ProgressPanel::end() {
    panel_.hide();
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
