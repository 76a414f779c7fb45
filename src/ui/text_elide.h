#pragma once

#include <QFont>
#include <QString>

namespace quelto::ui {

// `text` cut with an ellipsis to fit `width`, measured as painting::textWidth measures (the
// fractional advance): a text laid out at its textWidth is never cut. Elision by QFontMetrics
// with a width rounded the other way cuts texts that fit.
QString elidedText(const QFont& font, const QString& text, double width,
                   Qt::TextElideMode mode = Qt::ElideRight);

}  // namespace quelto::ui
