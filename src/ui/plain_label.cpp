/*
 * Builds labels with a fixed plain-text format; the coloured form adds its palette change to the
 * basic one.
 */
#include "ui/plain_label.h"

#include <QLabel>

namespace quelto::ui {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = plainLabel(text, font, parent);
    QPalette palette = label->palette();
    // This sets the colour for every palette group, so a disabled label shows it too.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace quelto::ui
