#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/theme.h"

class QPainter;

// The face shared by the filter dropdowns and the "More Filters" label: a leading symbol, a
// one-line text and a small chevron on a rounded box that turns emphasised while its filter is
// active.
namespace quelto::ui::filter_face {

struct Colors {
    QColor symbol;
    QColor text;
    QColor chevron;
    QColor fill;
    QColor border;
};
Colors colors(const theme::Scheme& scheme, bool active);

// The face's ideal size: the text on one line, a name wider than kNameWidth cut to that width.
QSize sizeFor(const QString& symbol, const QString& text);
// The face's hover help: the whole text when the face cuts it, else empty.
QString toolTipFor(const QString& text);
// Draws the face into `rect`; a text too long for it is shortened at its end.
void paint(QPainter& painter, const QRect& rect, const theme::Scheme& scheme,
           const QString& symbol, const QString& text, bool active);

}  // namespace quelto::ui::filter_face
