#include "ui/long_tooltip.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

namespace quelto::ui {

namespace {

// The width, in average characters, at which Qt wraps a tooltip text too wide for the screen.
constexpr int kWrapCharacters = 80;
// Room for the tooltip's frame and margins on each axis.
constexpr int kFrameRoom = 16;

}  // namespace

QString screenfulOfTooltip(const QString& text, const QFont& font, QSize screen)
{
    const QFontMetrics metrics(font);
    const int width = std::max(metrics.averageCharWidth(),
                               std::min(metrics.averageCharWidth() * kWrapCharacters,
                                        screen.width() - kFrameRoom));
    const int maxLines = std::max(1, (screen.height() - kFrameRoom) / metrics.lineSpacing());
    // A line holds a fair share of its 80 characters: a text this short costs little to show
    // whole, whatever its lines.
    if (text.size() <= qsizetype(maxLines) * kWrapCharacters / 4) {
        return text;
    }
    // Lines of narrow characters hold more: twice as many as the average is plenty to lay out.
    QString head = text.left(qsizetype(maxLines) * kWrapCharacters * 2);
    bool cut = head.size() < text.size();
    head.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(head, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() == maxLines) {
            cut = true;
            break;
        }
        line.setLineWidth(width);
        QString shown = head.mid(line.textStart(), line.textLength());
        while (!shown.isEmpty() &&
               (shown.back().isSpace() || shown.back() == QChar::LineSeparator)) {
            shown.chop(1);
        }
        lines.append(shown);
    }
    layout.endLayout();
    if (cut && !lines.isEmpty()) {
        lines.last() += QChar(0x2026);
    }
    return lines.join(u'\n');
}

void showLongTooltip(const QPoint& globalPos, const QString& text, QWidget* widget,
                     const QRect& rect)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen && widget) {
        screen = widget->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QSize room = screen ? screen->availableGeometry().size() : QSize(800, 600);
    QString shown = screenfulOfTooltip(text, QToolTip::font(), room);
    if (Qt::mightBeRichText(shown)) {
        shown = QStringLiteral("<p style='white-space:pre'>%1</p>").arg(shown.toHtmlEscaped());
    }
    QToolTip::showText(globalPos, shown, widget, rect);
}

}  // namespace quelto::ui
