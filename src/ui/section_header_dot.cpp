/*
 * Paints a filled circle across the whole fixed-size widget, looking the accent up from the scheme
 * at each paint, so no stored colour can go stale.
 */
#include "ui/section_header_dot.h"

#include <QPainter>

#include "ui/accessibility.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

SectionHeaderDot::SectionHeaderDot(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    hideFromAccessibility(this);
}

void SectionHeaderDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(schemeFor(this)->accent);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace quelto::ui
