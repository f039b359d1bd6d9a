#include "ui/messageboxes.h"

#include "controls/fieldformat.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace kobrenta {
namespace {

// The program's messages read right-aligned, as the dealer knows them.
void alignRight(QMessageBox& box) {
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

QMessageBox::StandardButton showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    alignRight(box);
    // A message must be readable even while a long operation shows the wait cursor.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    QApplication::restoreOverrideCursor();
    return answer;
}

} // namespace

void MessageBoxes::inform(const std::string& title, const std::string& text) {
    showBox(owner_, QMessageBox::Warning, toQString(title), toQString(text), QMessageBox::Ok);
}

void MessageBoxes::warn(const std::string& title, const std::string& text) {
    showBox(owner_, QMessageBox::Warning, toQString(title), toQString(text), QMessageBox::Ok);
}

bool MessageBoxes::askYesNo(const std::string& title, const std::string& text) {
    return showBox(owner_, QMessageBox::Question, toQString(title), toQString(text),
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxes::setBusy(bool busy) {
    if (busy) {
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

void MessageBoxes::idle() {
    QApplication::processEvents();
}

void MessageBoxes::reportError(const std::string& text) {
    showBox(owner_, QMessageBox::Critical, QString::fromUtf8(kErrorTitle), toQString(text),
            QMessageBox::Ok);
}

bool MessageBoxes::confirm(const std::string& text) {
    return showBox(owner_, QMessageBox::Question, QString::fromUtf8("Dotaz ..."), toQString(text),
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace kobrenta
