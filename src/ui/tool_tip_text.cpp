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

// Qt wraps a rich-text tooltip at 80 widths of an "x" of its font (QTextDocument::adjustSize).
constexpr int kWrapCharacters = 80;
// The tooltip's frame and margins around its text, on each axis.
constexpr int kFrameRoom = 16;
// A line holds at most this many times its "x" widths in characters (spaces and narrow letters
// such as "i" are about a third of an "x"); what lies beyond that many lines' worth is never
// laid out.
constexpr int kNarrowestShare = 3;

// Whether `text` holds a word (a run without white space: a long name, a path) wider than
// `width`. Qt wraps a rich-text tooltip between words only, and widens it to such a word.
bool hasWordWiderThan(QStringView text, const QFontMetricsF& metrics, qreal width)
{
    // A word of fewer characters than this cannot be wider than the line.
    const qsizetype shortest = qsizetype(width / std::max<qreal>(1, metrics.maxWidth()));
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace()) {
            continue;
        }
        if (i - start > shortest && metrics.horizontalAdvance(text.mid(start, i - start).toString()) > width) {
            return true;
        }
        start = i + 1;
    }
    return false;
}

// The lines of `text` a tooltip shows on a screen of `screen` size: at most as wide as Qt wraps
// it, and no more than the screen's height holds. Empty when the whole text fits, so that Qt
// lays it out at the width it likes; else the lines, a word wider than a line broken where the
// line ends, and when the text is taller than the screen only a screenful, the last line
// ending in "…".
QStringList screenfulOf(const QString& text, const QFont& font, QSize screen)
{
    const QFontMetricsF metrics(font);
    const qreal xWidth = std::max<qreal>(1, metrics.horizontalAdvance(u'x'));
    // A little inside Qt's own width, so that Qt never breaks one of these lines again.
    const qreal width =
        std::max(xWidth, std::min(xWidth * kWrapCharacters, qreal(screen.width() - kFrameRoom)) -
                             2 * xWidth);
    const int maxLines =
        std::max(1, int((screen.height() - kFrameRoom) / std::max<qreal>(1, metrics.lineSpacing())));

    // Any two lines wrapped at a word hold more than a line's width of text, so a short text
    // that breaks few times surely fits: it is shown without being laid out here, unless a word
    // of it is wider than a line.
    const qsizetype room = qsizetype(maxLines) * kWrapCharacters * kNarrowestShare;
    const bool wideWord = hasWordWiderThan(QStringView(text).left(room), metrics, width);
    const qreal wrapped = 2 * qreal(text.size()) * std::max<qreal>(1, metrics.maxWidth()) / width;
    if (!wideWord && wrapped + 1 <= maxLines && wrapped + 1 + text.count(u'\n') <= maxLines) {
        return {};
    }

    // A long word breaks where a label of the same text would (after a '/' of a path), and
    // anywhere only where it has no such place within a line.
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
        // Whole: the spaces where lines wrap stay, so the lines joined are the text as written.
        return wideWord ? lines : QStringList();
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
    const QStringList screenful = screenfulOf(text, QToolTip::font(), room);
    // As rich text, a tooltip wraps at a readable width; a plain one runs on as one line until
    // it is wider than the screen. The conversion escapes what would read as markup.
    return Qt::convertFromPlainText(screenful.isEmpty() ? text : screenful.join(u'\n'),
                                    Qt::WhiteSpaceNormal);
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
