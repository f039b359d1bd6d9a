#pragma once

// The small dialog shown while the feed is packed (TProgressForm): "wait ..." or the name of
// the file being packed, a bar, and "&Cancel". It stays on top, centred over the main window.
// Cancel hides it and tells the packer, through cancelled(), to give up; the packer then
// leaves the archive as it was.

#include "transfer/zippacker.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace kobrenta {

class PackDialog : public QDialog, public PackProgress {
    Q_OBJECT
public:
    explicit PackDialog(QWidget* owner);

    void start(const std::string& fileName) override;
    void advance(double fraction) override;
    void finish() noexcept override;

    // Whether Cancel was pressed since the last start().
    bool cancelled() const { return cancelled_; }

private:
    void cancel();
    void centreOverOwner();

    QLabel* label_;
    QProgressBar* bar_;
    bool cancelled_ = false;
};

} // namespace kobrenta
