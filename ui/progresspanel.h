#pragma once

// The progress panel of an upload (Panel1, in the vehicle page's header band over the title
// and the navigator): the bar, the amount moved, the remaining time and the speed, fed by the
// FTP connection's notifications, and the STOP button. The panel is shown when the archive's
// upload begins and hidden at the end of the upload step, however it ends; the figures stay
// for the next upload to show until its first block, except the amount, which a stored
// archive clears.

#include "transfer/transferobserver.h"

#include <QElapsedTimer>
#include <QFrame>
#include <cstdint>
#include <optional>

class QLabel;
class QProgressBar;

namespace kobrenta {

class ProgressPanel : public QFrame, public TransferObserver {
    Q_OBJECT
public:
    // Hidden until an upload begins; figures with `decimalPoint`.
    ProgressPanel(char decimalPoint, QWidget* parent = nullptr);

    // The upload starts now: the panel shows, still with the figures of the last upload.
    void begin();
    // The archive is stored: the amount label is cleared.
    void stored();
    // The upload step is over: the panel hides.
    void end();

    void transferBegins(TransferDirection direction, std::int64_t announcedSize) override;
    void blockDone(TransferDirection direction, std::int64_t bytesSoFar) override;

signals:
    // STOP was pressed.
    void stopClicked();

private:
    void buildBackground();
    void buildLabels();
    void buildStopButton();
    bool refreshDue(std::int64_t bytesSoFar, std::int64_t elapsedMs) const;

    QProgressBar* gauge_ = nullptr;
    QLabel* transferred_ = nullptr;
    QLabel* remaining_ = nullptr;
    QLabel* speed_ = nullptr;
    char decimalPoint_;
    QElapsedTimer elapsed_;
    std::int64_t maximum_ = 0;
    std::optional<std::int64_t> shownAt_; // ms since the start; none yet in this transfer
};

} // namespace kobrenta
