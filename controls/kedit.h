#pragma once

// The edit and combo boxes of the settings page. Both tell when the keyboard focus leaves
// them for another control of the window (not when a popup opens or the window loses focus):
// the page acts on a value when the user is done with it, not at each keystroke.

#include <QComboBox>
#include <QLineEdit>

namespace kobrenta {

class KEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit KEdit(QWidget* parent = nullptr);
    // Every character shown as "*".
    void setMasked(bool masked);

signals:
    void exited();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// An editable combo box: the list offers values, the text can be typed.
class KComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KComboBox(QWidget* parent = nullptr);

signals:
    void exited();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace kobrenta
