/*
 * Builds the fonts and palette colours that look.h declares, and places captions and buttons at
 * fixed pixel geometry on a parent, which owns them as their Qt parent.
 */
#include "ui/look.h"

#include <QLabel>
#include <QPushButton>

namespace kobrenta::look {

// DejaVu Sans carries every Czech letter where the original face is missing.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

QFont pixelFont(int pixels, bool bold, const QString& family, bool italic) {
    QFont font;
    font.setItalic(italic);
    // With no family the font keeps its default families; only slant, size and weight are set.
    if (!family.isEmpty()) {
        font.setFamilies(
            {family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    }
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void colour(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    // The widget's palette is copied, changed in one role and set back whole, so its other roles
    // stay.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QLabel* addLabel(QWidget* parent, const QString& text, const QRect& where, const QColor& color,
                 const QFont& font) {
    auto* label = new QLabel(text, parent);
    colour(label, QPalette::WindowText, color);
    label->setFont(font);
    label->setGeometry(where);
    return label;
}

QPushButton* addButton(QWidget* parent, const char* name, const char* caption, QRect where,
                       bool bold) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    if (bold) {
        // A bold button gets an 11-pixel bold font, the size of windowFont.
        button->setFont(pixelFont(11, true));
    }
    return button;
}

} // namespace kobrenta::look
