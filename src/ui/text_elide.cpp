#include "ui/text_elide.h"

#include <QFontMetricsF>
#include <QTextDocument>

namespace quelto::ui {

QString elidedText(const QFont& font, const QString& text, double width, Qt::TextElideMode mode)
{
    return QFontMetricsF(font).elidedText(text, mode, width);
}

QString plainTextToolTip(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

BoundName boundName(const QFont& font, const QString& name, double width)
{
    QString shown = elidedText(font, name, width);
    if (shown == name) {
        return {std::move(shown), {}};
    }
    return {std::move(shown), plainTextToolTip(name)};
}

}  // namespace quelto::ui
