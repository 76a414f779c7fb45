#include "ui/text_elide.h"

#include <QFontMetricsF>

#include "ui/tool_tip_text.h"

namespace quelto::ui {

QString elidedText(const QFont& font, const QString& text, double width, Qt::TextElideMode mode)
{
    return QFontMetricsF(font).elidedText(text, mode, width);
}

BoundName boundName(const QFont& font, const QString& name, double width)
{
    QString shown = elidedText(font, name, width);
    if (shown == name) {
        return {std::move(shown), {}};
    }
    return {std::move(shown), plainToolTip(name)};
}

}  // namespace quelto::ui
