#pragma once

// The look of the dealer's screens, in one place: the window's face and the fonts and colours
// of its captions, laid out in pixels as the screens were drawn; and the small builders that
// place a caption or a button where the screens had them.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kobrenta::look {

inline const QColor kNavy(0, 0, 128);
inline const QColor kTeal(0, 128, 128);
inline const QColor kRed(Qt::red);
// The background of the progress panel's figures.
inline const QColor kPaleYellow(255, 255, 153);

// The window's own face: the screens were laid out for an 11-pixel sans serif.
QFont windowFont();

// A font of `pixels` height; `family` first with the common sans serif faces behind it, the
// window's face when none is named.
QFont pixelFont(int pixels, bool bold = false, const QString& family = {}, bool italic = false);

// Sets one colour of `widget`'s palette.
void colour(QWidget* widget, QPalette::ColorRole role, const QColor& color);

// A caption on `parent` in `color` and `font`, at `where`.
QLabel* addLabel(QWidget* parent, const QString& text, const QRect& where, const QColor& color,
                 const QFont& font);

// A button named `name` (its object name, which assistive technology and the tests find it
// by) with the UTF-8 `caption`, at `where`.
QPushButton* addButton(QWidget* parent, const char* name, const char* caption, QRect where,
                       bool bold = false);

} // namespace kobrenta::look
