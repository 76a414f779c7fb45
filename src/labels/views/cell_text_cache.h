#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <vector>

class QPainter;

namespace quelto::labels {

// Cell texts laid out once and drawn again from the layout. Shaping text is most of the cost of
// painting a row of the Labels table, and the same cells are painted over and over (scrolling,
// hovering, selecting, filtering back and forth). Entries are keyed by text, font and the
// cell's size; all of them go once there are more than `capacity`.
class CellTextCache {
public:
    explicit CellTextCache(qsizetype capacity = 4096) : m_capacity(capacity) {}

    // One line, left-aligned and centred vertically, elided at the right when too wide.
    void drawElided(QPainter& painter, const QRect& rect, const QString& text, const QFont& font);
    // Wrapped at word boundaries into at most `maxLines` lines that fit `rect` (the last one
    // elided), centred vertically.
    void drawWrapped(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                     int maxLines);
    // One line centred both ways, as it is.
    void drawCentred(QPainter& painter, const QRect& rect, const QString& text, const QFont& font);
    // One line, left-aligned and centred vertically, as it is (it may run past the cell).
    void drawPlain(QPainter& painter, const QRect& rect, const QString& text, const QFont& font);

    qsizetype size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    // The lines drawWrapped() shows for `text` in a cell of this size.
    static QStringList wrappedLines(const QString& text, const QFont& font, const QSize& cell,
                                    int maxLines);
    // How many of those lines a cell of this width shows when it is tall enough for `maxLines`:
    // the same count, without eliding or shaping more of the text than the lines need.
    static int wrappedLineCount(const QString& text, const QFont& font, int width, int maxLines);

private:
    enum class Shape { Elided, Wrapped, Centred, Plain };
    struct Key {
        QString text;
        QFont font;
        QSize cell;
        Shape shape;
        int maxLines;
        bool operator==(const Key& other) const
        {
            return shape == other.shape && maxLines == other.maxLines && cell == other.cell &&
                   text == other.text && font == other.font;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.text, key.font, key.cell.width(), key.cell.height(),
                          static_cast<int>(key.shape), key.maxLines);
    }
    struct Line {
        QStaticText text;
        QPointF offset;  // from the cell's top left
    };
    using Lines = std::vector<Line>;

    const Lines& lines(Key key);
    static void draw(QPainter& painter, const QRect& rect, const Lines& lines, const QFont& font);

    qsizetype m_capacity;
    QHash<Key, Lines> m_entries;
};

}  // namespace quelto::labels
