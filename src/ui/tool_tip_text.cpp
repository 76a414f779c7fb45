#include "ui/tool_tip_text.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include "ui/text_elide.h"

namespace quelto::ui {

namespace {

// A readable line: 80 widths of an "x" of the tooltip's font, as wide as Qt wraps a rich-text
// tooltip at most (QTextDocument::adjustSize).
constexpr int kWrapCharacters = 80;
// The tooltip's frame and margins around its text, on each axis.
constexpr int kFrameRoom = 16;
// A line holds at most this many times its "x" widths in characters (spaces and narrow letters
// such as "i" are about a third of an "x").
constexpr int kNarrowestShare = 3;

// The lines `text` shows as a tooltip on a screen of `screen` size. Each of its own lines stays
// one line as wide as it is, up to a readable width (as wide as Qt wraps a rich-text tooltip);
// a longer one is broken there, between words, or inside a word wider than that (a long name
// without spaces, a path). A line broken between words keeps the space it ends with, so that
// the lines joined are the text as written. No more lines than the screen's height holds: a
// taller text is cut after them, the last line ending in "…".
QStringList toolTipLines(const QString& text, const QFont& font, QSize screen)
{
    const QFontMetricsF metrics(font);
    const qreal xWidth = std::max<qreal>(1, metrics.horizontalAdvance(u'x'));
    const qreal width =
        std::max(xWidth, std::min(xWidth * kWrapCharacters, qreal(screen.width() - kFrameRoom)) -
                             2 * xWidth);
    const int maxLines =
        std::max(1, int((screen.height() - kFrameRoom) / std::max<qreal>(1, metrics.lineSpacing())));

    // A text of no more characters than a line holds at the narrowest needs no layout when it
    // fits: one line at its own width.
    if (text.size() <= kWrapCharacters * kNarrowestShare && !text.contains(u'\n') &&
        metrics.horizontalAdvance(text) <= width) {
        return {text};
    }

    // What lies beyond this many lines' worth of characters is never laid out. A long word
    // breaks where a label of the same text would (after a '/' of a path), and anywhere only
    // where it has no such place within a line.
    const qsizetype room = qsizetype(maxLines) * kWrapCharacters * kNarrowestShare;
    bool cut = room < text.size();
    QString head = withBreakOpportunities(text.left(room));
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
        QString shown = withoutBreakOpportunities(head.mid(line.textStart(), line.textLength()));
        if (shown.endsWith(QChar::LineSeparator)) {
            shown.chop(1);  // the text's own line break, given back by the join
        }
        lines.append(shown);
    }
    layout.endLayout();
    if (!cut) {
        return lines;
    }
    for (QString& line : lines) {
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
    }
    // The ellipsis goes on the last line, which gives up what it takes to keep its width.
    const QChar ellipsis(0x2026);
    QString& last = lines.last();
    while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
        last.chop(1);
    }
    while (!last.isEmpty() && last.back().isSpace()) {
        last.chop(1);
    }
    last += ellipsis;
    return lines;
}

}  // namespace

QString plainToolTip(const QString& text, const QScreen* screen)
{
    if (text.isEmpty()) {
        return {};
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QSize room = screen ? screen->availableGeometry().size() : QSize(800, 600);
    // Rich text whose lines Qt keeps as they are: Qt wraps a rich-text tooltip of its own
    // accord at a width it guesses from the text's length (a sentence became a narrow box four
    // lines tall), so the lines are broken here and the tooltip is as wide as the widest. The
    // conversion escapes what would read as markup.
    return Qt::convertFromPlainText(toolTipLines(text, QToolTip::font(), room).join(u'\n'),
                                    Qt::WhiteSpacePre);
}

bool showPlainToolTip(const QHelpEvent* event, QWidget* view, const QString& text,
                      const QRect& rect)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    const QScreen* screen = QGuiApplication::screenAt(event->globalPos());
    if (!screen && view) {
        screen = view->screen();
    }
    QToolTip::showText(event->globalPos(), plainToolTip(text, screen), view, rect);
    return true;
}

}  // namespace quelto::ui
