/*
 * A fixed-size progress dialog that stays on top. A packer drives it through start, advance and
 * finish, and polls cancelled() to learn whether Cancel was clicked. start clears the flag and the
 * bar, shows the file name and centres the dialog. Both cancel and finish only hide it, and only
 * cancel sets the flag.
 */
#include "ui/packdialog.h"

#include "controls/fieldformat.h"
#include "installation/builtins.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace kobrenta {
namespace {

// The bar counts in 65535 steps, so a fraction maps onto it finely: 0.5 becomes 32767.5, which is
// truncated to 32767.
constexpr int kBarMaximum = 65535;

} // namespace

PackDialog::PackDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
    , label_(new QLabel(QStringLiteral("wait ..."), this))
    , bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QString::fromUtf8(builtin::kApplicationTitle.data(),
                                     static_cast<qsizetype>(builtin::kApplicationTitle.size())));
    setFixedSize(300, 100);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setGeometry(10, 15, 280, 16);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setGeometry(10, 35, 280, 18);
    bar_->setRange(0, kBarMaximum);
    bar_->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(112, 60, 75, 25);
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &PackDialog::cancel);
}

void PackDialog::start(const std::string& fileName) {
    cancelled_ = false;
    bar_->setValue(0);
    label_->setText(toQString(fileName));
    centreOverOwner();
    show();
}

void PackDialog::advance(double fraction) {
    // The fraction is clamped first, so 1.2 fills the bar and a negative value empties it.
    bar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kBarMaximum));
}

void PackDialog::finish() noexcept {
    hide();
}

void PackDialog::cancel() {
    cancelled_ = true;
    hide();
}

// Over the main window, or over the screen's work area when there is none.
void PackDialog::centreOverOwner() {
    QRect area;
    // A hidden parent is not used. With no visible parent and no screen, `area` stays an empty
    // rect, and the dialog is centred near the origin.
    if (parentWidget() != nullptr && parentWidget()->isVisible()) {
        area = parentWidget()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // rect() is in local coordinates, so its centre is half the dialog's size; moving by the
    // difference puts both centres on the same point.
    move(area.center() - rect().center());
}

} // namespace kobrenta
