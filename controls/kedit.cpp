#include "controls/kedit.h"

#include <QFocusEvent>

namespace kobrenta {
namespace {

// Focus that moves to a popup or to another program comes back to the same control.
bool leavesForAnotherControl(const QFocusEvent* event) {
    return event->reason() != Qt::PopupFocusReason &&
           event->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

KEdit::KEdit(QWidget* parent)
    : QLineEdit(parent) {}

void KEdit::setMasked(bool masked) {
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // The dealer is used to stars, not the style's dots.
    setStyleSheet(masked ? QStringLiteral("lineedit-password-character: 42") : QString());
}

void KEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (leavesForAnotherControl(event)) {
        emit exited();
    }
}

KComboBox::KComboBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void KComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (leavesForAnotherControl(event)) {
        emit exited();
    }
}

} // namespace kobrenta
