#include "ui/tool_tip_text.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QList>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QWidget>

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

// Where a line may break: at a blank, never at a no-break space.
bool isBlank(QChar c)
{
    return (c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space) &&
           c != QChar::Nbsp && c != QChar(0x2007) && c != QChar(0x202F);
}

// Breaks one line of a text (no line breaks in it) into lines no wider than `width`: at the
// last blank that lets a line fit (the line keeps the blanks it ends with, so that the lines
// joined are the text as written); a word wider than a line alone is broken where the line
// ends, between two characters (never inside one). Stops after `maxLines` lines; `rest` tells
// whether anything was left.
QStringList breakLine(const QString& text, const QFontMetricsF& metrics, qreal width,
                      qsizetype maxLines, bool& rest)
{
    QStringList lines;
    // A text of no more characters than a line holds at the narrowest needs no breaking when
    // it fits: one line at its own width.
    if (text.size() <= kWrapCharacters * kNarrowestShare &&
        metrics.horizontalAdvance(text) <= width) {
        lines << text;
        return lines;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        if (lines.size() == maxLines) {
            rest = true;
            return lines;
        }
        // The longest run of whole words from `start` that fits.
        qsizetype end = -1;
        for (qsizetype at = start; at < text.size();) {
            while (at < text.size() && isBlank(text[at])) {
                ++at;
            }
            while (at < text.size() && !isBlank(text[at])) {
                ++at;
            }
            if (metrics.horizontalAdvance(QStringView(text).mid(start, at - start).toString()) >
                width) {
                break;
            }
            end = at;
        }
        qsizetype next = end;
        if (end < 0) {
            // Not even the first word fits: as much of it as fits, at least one character.
            QList<qsizetype> ends;  // where its characters end, as far as a line could reach
            characters.setPosition(start);
            for (qsizetype at = characters.toNextBoundary();
                 at > 0 && at - start <= kWrapCharacters * kNarrowestShare;
                 at = characters.toNextBoundary()) {
                ends << at;
            }
            const auto fits = [&](qsizetype at) {
                return metrics.horizontalAdvance(QStringView(text).mid(start, at - start).toString()) <=
                       width;
            };
            qsizetype low = 0;  // ends[low] is taken in any case
            qsizetype high = ends.size() - 1;
            while (low < high) {
                const qsizetype mid = (low + high + 1) / 2;
                if (fits(ends[mid])) {
                    low = mid;
                } else {
                    high = mid - 1;
                }
            }
            end = ends.isEmpty() ? text.size() : ends[low];
            next = end;
        }
        // The blanks where the line breaks end it, where they take no room, rather than start
        // the next one.
        while (next < text.size() && isBlank(text[next])) {
            ++next;
        }
        lines << text.mid(start, next - start);
        start = next;
    }
    return lines;
}

// The lines `text` shows as a tooltip on a screen of `screen` size. Each of its own lines stays
// one line as wide as it is, up to a readable width (as wide as Qt wraps a rich-text tooltip);
// a longer one is broken there, at a blank, or inside a word wider than that (a long name
// without spaces, a path) where the line ends. Line breaks at the text's end show no empty
// line. No more lines than the screen's height holds: a taller text is cut after them, the last
// line ending in "…".
QStringList toolTipLines(const QString& text, const QFont& font, QSize screen)
{
    const QFontMetricsF metrics(font);
    const qreal xWidth = std::max<qreal>(1, metrics.horizontalAdvance(u'x'));
    const qreal width =
        std::max(xWidth, std::min(xWidth * kWrapCharacters, qreal(screen.width() - kFrameRoom)) -
                             2 * xWidth);
    const int maxLines =
        std::max(1, int((screen.height() - kFrameRoom) / std::max<qreal>(1, metrics.lineSpacing())));

    qsizetype length = text.size();
    while (length > 0 && (text[length - 1] == u'\n' || text[length - 1] == u'\r')) {
        --length;
    }
    // What lies beyond this many lines' worth of characters is never laid out.
    const qsizetype room = qsizetype(maxLines) * kWrapCharacters * kNarrowestShare;
    bool cut = room < length;
    const QString head = text.left(std::min(length, room));
    QStringList lines;
    for (QString own : head.split(u'\n')) {
        if (own.endsWith(u'\r')) {
            own.chop(1);
        }
        if (lines.size() == maxLines) {
            cut = true;
            break;
        }
        lines += breakLine(own, metrics, width, maxLines - lines.size(), cut);
    }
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
    // Rich text whose lines Qt keeps as they are ("white-space: pre" makes each paragraph a
    // line Qt never breaks): Qt wraps a rich-text tooltip of its own accord at a width it guesses
    // from the text's length, and breaks after "/", "-" and "–" (a path became a narrow box three
    // lines tall), so the lines are broken here and the tooltip is as wide as the widest. The
    // lines are escaped, so that nothing reads as markup.
    QString rich = QStringLiteral("<p style=\"white-space:pre\">");
    const QStringList lines = toolTipLines(text, QToolTip::font(), room);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            rich += QStringLiteral("<br>");
        }
        rich += lines[i].toHtmlEscaped();
    }
    return rich + QStringLiteral("</p>");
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
