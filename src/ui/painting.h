#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// Small drawing pieces shared by the controls.
namespace quelto::ui::painting {

// A rounded rectangle filled with `fill` and, when given, outlined 1 pixel wide inside its
// edge, so an outline never changes the control's size. A radius of half the height or more
// gives a capsule.
void roundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                const std::optional<QColor>& border, qreal borderWidth = 1.0);

// The whole pixels a single line of text needs. Rounded up, so that text laid out at this width
// is never shortened with an ellipsis.
int textWidth(const QFont& font, const QString& text);
// The whole pixels a block of text needs when wrapped at word boundaries within `wrapWidth`
// (no wrapping when it is absent). Line breaks in the text are kept.
QSize textBlockSize(const QFont& font, const QString& text, std::optional<int> wrapWidth);

// Half the smaller side: the radius of a capsule.
inline qreal capsuleRadius(const QRectF& rect)
{
    return std::min(rect.width(), rect.height()) / 2.0;
}

}  // namespace quelto::ui::painting
