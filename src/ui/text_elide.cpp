#include "ui/text_elide.h"

#include <QFontMetricsF>

namespace quelto::ui {

QString elidedText(const QFont& font, const QString& text, double width, Qt::TextElideMode mode)
{
    return QFontMetricsF(font).elidedText(text, mode, width);
}

}  // namespace quelto::ui
