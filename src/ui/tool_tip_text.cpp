#include "ui/tool_tip_text.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace quelto::ui {

QString plainToolTip(const QString& text)
{
    // As rich text, a tooltip wraps at a readable width; a plain one runs on as one line until
    // it is wider than the screen. The conversion escapes what would read as markup.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

bool showPlainToolTip(const QHelpEvent* event, QWidget* view, const QString& text)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), plainToolTip(text), view);
    }
    return true;
}

}  // namespace quelto::ui
