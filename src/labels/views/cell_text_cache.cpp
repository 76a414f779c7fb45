#include "labels/views/cell_text_cache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace quelto::labels {

namespace {

// The text as one line: breaks drawn as spaces, as a single-line drawText() shows them.
QString singleLine(QString text)
{
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return text;
}

QStaticText prepared(const QString& text, const QFont& font)
{
    QStaticText line(singleLine(text));
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    line.prepare(QTransform(), font);
    return line;
}

// The height drawText() gives one line of `font` when it centres it vertically.
qreal lineHeightOf(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent();
}

// A label's artists may run to thousands of characters; shaping them all for a few lines would
// cost more than the rest of the row. No glyph is narrower than 2 pixels, so this many
// characters fill the lines.
qsizetype enoughForLines(int width, int maxLines)
{
    return static_cast<qsizetype>(std::max(maxLines, 1)) * (width / 2 + 1);
}

QTextOption wrapOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The lines `text` breaks into at `width`, counted up to one more than `maxLines`.
int countLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    int lines = 0;
    layout.beginLayout();
    while (lines <= maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

int CellTextCache::wrappedLineCount(const QString& fullText, const QFont& font, int width,
                                    int maxLines)
{
    if (fullText.isEmpty() || width <= 0 || maxLines <= 0) return 0;
    const qsizetype enough = enoughForLines(width, maxLines);
    const QString text = fullText.size() > enough ? fullText.left(enough) : fullText;
    if (maxLines == 1) return 1;
    // Lines break from the start: the lines of a prefix, all but its last, are those of the
    // whole text. A prefix a quarter longer than the lines hold at the font's average width
    // mostly settles the count; the full text decides only when it does not.
    const qreal average = std::max<qreal>(QFontMetricsF(font).averageCharWidth(), 2);
    const auto likely = static_cast<qsizetype>(maxLines * (width / average + 1) * 1.25) + 8;
    if (likely < text.size()) {
        if (countLines(text.left(likely), font, width, maxLines) >= maxLines) return maxLines;
    }
    return std::min(countLines(text, font, width, maxLines), maxLines);
}

QStringList CellTextCache::wrappedLines(const QString& fullText, const QFont& font,
                                        const QSize& cell, int maxLines)
{
    const qsizetype enough = enoughForLines(cell.width(), maxLines);
    const QString text = fullText.size() > enough ? fullText.left(enough) : fullText;
    const QFontMetrics metrics(font);
    // Measured as the cut measures: a text wider than the cell by a fraction of a pixel wraps
    // rather than losing its end to an ellipsis.
    if (maxLines <= 1 || QFontMetricsF(font).horizontalAdvance(text) <= cell.width()) {
        return {metrics.elidedText(text, Qt::ElideRight, cell.width())};
    }
    const int fitting = std::max(1, std::min(maxLines, cell.height() / metrics.lineSpacing()));
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(cell.width());
        if (lines.size() == fitting - 1) {
            // The last line takes the rest, elided.
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(),
                                            Qt::ElideRight, cell.width()));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

const CellTextCache::Lines& CellTextCache::lines(Key key)
{
    if (const auto found = m_entries.constFind(key); found != m_entries.constEnd()) {
        return *found;
    }
    if (m_entries.size() >= m_capacity) {
        m_entries.clear();
    }
    const qreal cellHeight = key.cell.height();
    const qreal oneLine = lineHeightOf(key.font);
    Lines lines;
    switch (key.shape) {
    case Shape::Elided: {
        const QString elided =
            QFontMetrics(key.font).elidedText(key.text, Qt::ElideRight, key.cell.width());
        lines.push_back({prepared(elided, key.font), QPointF(0, (cellHeight - oneLine) / 2)});
        break;
    }
    case Shape::Plain:
        lines.push_back({prepared(key.text, key.font), QPointF(0, (cellHeight - oneLine) / 2)});
        break;
    case Shape::Centred: {
        QStaticText text = prepared(key.text, key.font);
        const qreal width = text.size().width();
        lines.push_back({std::move(text),
                         QPointF((key.cell.width() - width) / 2, (cellHeight - oneLine) / 2)});
        break;
    }
    case Shape::Wrapped: {
        const QStringList texts = wrappedLines(key.text, key.font, key.cell, key.maxLines);
        if (texts.size() == 1) {
            lines.push_back({prepared(texts.front(), key.font), QPointF(0, (cellHeight - oneLine) / 2)});
            break;
        }
        // Each line centred in its own band of the line spacing, the bands centred in the cell.
        const int spacing = QFontMetrics(key.font).lineSpacing();
        int top = (key.cell.height() - static_cast<int>(texts.size()) * spacing) / 2;
        for (const QString& text : texts) {
            lines.push_back({prepared(text, key.font), QPointF(0, top + (spacing - oneLine) / 2)});
            top += spacing;
        }
        break;
    }
    }
    return *m_entries.insert(std::move(key), std::move(lines));
}

void CellTextCache::draw(QPainter& painter, const QRect& rect, const Lines& lines, const QFont& font)
{
    painter.setFont(font);
    for (const Line& line : lines) {
        painter.drawStaticText(QPointF(rect.topLeft()) + line.offset, line.text);
    }
}

void CellTextCache::drawElided(QPainter& painter, const QRect& rect, const QString& text,
                               const QFont& font)
{
    if (rect.width() <= 0 || text.isEmpty()) return;
    draw(painter, rect, lines({text, font, rect.size(), Shape::Elided, 1}), font);
}

void CellTextCache::drawWrapped(QPainter& painter, const QRect& rect, const QString& text,
                                const QFont& font, int maxLines)
{
    if (rect.width() <= 0 || text.isEmpty()) return;
    draw(painter, rect, lines({text, font, rect.size(), Shape::Wrapped, maxLines}), font);
}

void CellTextCache::drawCentred(QPainter& painter, const QRect& rect, const QString& text,
                                const QFont& font)
{
    if (text.isEmpty()) return;
    draw(painter, rect, lines({text, font, rect.size(), Shape::Centred, 1}), font);
}

void CellTextCache::drawPlain(QPainter& painter, const QRect& rect, const QString& text,
                              const QFont& font)
{
    if (text.isEmpty()) return;
    draw(painter, rect, lines({text, font, rect.size(), Shape::Plain, 1}), font);
}

}  // namespace quelto::labels
