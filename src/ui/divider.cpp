/*
 * Draws a line by filling a widget fixed at one pixel in one direction and expanding in the other;
 * the colour is looked up at each paint.
 */
#include "ui/divider.h"

#include <QPainter>

#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

Divider::Divider(QWidget* parent, Qt::Orientation orientation) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), schemeFor(this)->borderDefault);
}

}  // namespace quelto::ui
