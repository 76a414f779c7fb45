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

}  // namespace

QStringList CellTextCache::wrappedLines(const QString& fullText, const QFont& font,
                                        const QSize& cell, int maxLines)
{
    // A label's artists may run to thousands of characters; shaping them all for a few lines
    // would cost more than the rest of the row. No glyph is narrower than 2 pixels.
    const qsizetype enough = static_cast<qsizetype>(std::max(maxLines, 1)) * (cell.width() / 2 + 1);
    const QString text = fullText.size() > enough ? fullText.left(enough) : fullText;
    const QFontMetrics metrics(font);
    if (maxLines <= 1 || metrics.horizontalAdvance(text) <= cell.width()) {
        return {metrics.elidedText(text, Qt::ElideRight, cell.width())};
    }
    const int fitting = std::max(1, std::min(maxLines, cell.height() / metrics.lineSpacing()));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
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
