/*
 * Paints the Statistics window's cards and action rows. StatsCard draws the box and derives a
 * card's height from its width, while each card supplies contentHeight() and paintContent(). Those
 * two must add up the same title, gaps and rows: the layout reserves what the first returns, and
 * the second paints into it, clipped to the box. Setters store figures and use contentChanged() to
 * ask for a new layout and a repaint. The action rows stand apart: they are buttons of fixed
 * height that hand their filter to a callback when clicked with a count above zero.
 */
#include "stats/views/stats_cards.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "platform/letter_case.h"
#include "platform/values.h"
#include "stats/views/stats_texts.h"
#include "storage/submission_record.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::stats {

using namespace Qt::StringLiterals;
namespace theme = ui::theme;

namespace {

constexpr double kCardRadius = 10;

QFont mono(double size, QFont::Weight weight = QFont::Normal)
{
    return theme::monospacedFont(size, weight);
}

// Rounded up so that a whole line fits: a font height of 15.2 reserves 16 pixels.
int lineHeight(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).height()));
}

// The height of `text` when wrapped at `width`, which is raised to at least 1 for cards squeezed
// to nothing.
int wrappedHeight(const QFont& font, const QString& text, int width)
{
    return ui::painting::textBlockSize(font, text, std::max(width, 1)).height();
}

// Draws a single line; text wider than `rect` is cut and ends in an ellipsis. The font and pen
// stay set on the painter, so code that draws directly afterwards must set its own.
void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color,
              const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align) | Qt::TextSingleLine, shown);
}

}  // namespace

// --- StatsCard ---

StatsCard::StatsCard(int vPad, int hPad, QWidget* parent) : QWidget(parent), m_vPad(vPad), m_hPad(hPad)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layouts would not ask heightForWidth(), and a card whose title wraps
    // would not get the height for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize StatsCard::sizeHint() const
{
    // A nominal width, there to give the hint a matching height; the layout decides the real one.
    const int width = 220;
    return {width, heightForWidth(width)};
}

QSize StatsCard::minimumSizeHint() const
{
    // The small width lets the grid columns shrink. The height is the one needed at the current
    // width, so the minimum still covers the content.
    return {10, heightForWidth(std::max(width(), 10))};
}

int StatsCard::heightForWidth(int width) const
{
    // Padding is taken off the width before measuring and added back to the height: with paddings
    // of 18 vertical and 20 horizontal, a card 220 wide measures its content at 180 and adds 36.
    return contentHeight(std::max(width - 2 * m_hPad, 1)) + 2 * m_vPad;
}

void StatsCard::contentChanged()
{
    // The new content may need another height, which the layout has to learn; update() is still
    // needed for when the size stays the same.
    updateGeometry();
    update();
}

void StatsCard::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::painting::roundedBox(painter, QRectF(rect()), kCardRadius, scheme->bgSurface, scheme->borderDefault);
    // Content that overflows is cut one pixel inside the card, so it does not run over the outer
    // edge of the box.
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    paintContent(painter, QRectF(rect()).adjusted(m_hPad, m_vPad, -m_hPad, -m_vPad), *scheme);
}

// --- KpiCard ---

KpiCard::KpiCard(QString label, int valueSize, bool accentValue, QWidget* parent)
    : StatsCard(18, 18, parent), m_label(std::move(label)), m_value(texts::kEnDash.toString()),
      m_valueSize(valueSize), m_accent(accentValue)
{
}

void KpiCard::setValue(const QString& value)
{
    // An unchanged value costs neither a layout pass nor a repaint, which matters because a
    // snapshot sets all the cards at once.
    if (value != m_value) {
        m_value = value;
        contentChanged();
    }
}

QFont KpiCard::valueFont() const
{
    return mono(m_valueSize, QFont::DemiBold);
}

int KpiCard::contentHeight(int width) const
{
    // The 8 is the gap between label and value; paintContent() places the value by the same sum.
    // Both texts may wrap, so both are measured at the content width.
    return wrappedHeight(theme::font12(), m_label, width) + 8 + wrappedHeight(valueFont(), m_value, width);
}

void KpiCard::paintContent(QPainter& painter, const QRectF& area, const theme::Scheme& scheme) const
{
    const int w = int(area.width());
    const int labelHeight = wrappedHeight(theme::font12(), m_label, w);
    painter.setFont(theme::font12());
    painter.setPen(scheme.textSecondary);
    painter.drawText(QRectF(area.left(), area.top(), w, labelHeight), Qt::TextWordWrap, m_label);
    painter.setFont(valueFont());
    painter.setPen(m_accent ? scheme.accent : scheme.textPrimary);
    // The rectangle is as tall as the whole area and so reaches below it. The text starts at its
    // top, so the extra height does not move the value.
    painter.drawText(QRectF(area.left(), area.top() + labelHeight + 8, w, area.height()), Qt::TextWordWrap,
                     m_value);
}

// --- TopListCard ---

TopListCard::TopListCard(QString title, bool dimTitle, QWidget* parent)
    : StatsCard(18, 20, parent), m_title(std::move(title)), m_dim(dimTitle)
{
}

void TopListCard::setItems(std::vector<TopCount> items)
{
    if (items != m_items) {
        m_items = std::move(items);
        contentChanged();
    }
}

int TopListCard::contentHeight(int width) const
{
    const int title = wrappedHeight(theme::font12(), m_title, width);
    // An empty list still takes one line, for the dash. Returning here also keeps size() - 1 below
    // from wrapping round, as size() is unsigned.
    if (m_items.empty()) {
        return title + 12 + lineHeight(theme::font14());
    }
    // Name and count use different fonts, so a row is as high as the taller of them.
    const int row = std::max(lineHeight(theme::font13()), lineHeight(mono(13)));
    // n rows have n - 1 gaps of 9: three rows of 17 pixels take 3 * 17 + 2 * 9 = 69 below the
    // title and its gap of 12.
    return title + 12 + int(m_items.size()) * row + int(m_items.size() - 1) * 9;
}

void TopListCard::paintContent(QPainter& painter, const QRectF& area, const theme::Scheme& scheme) const
{
    const int titleHeight = wrappedHeight(theme::font12(), m_title, int(area.width()));
    painter.setFont(theme::font12());
    painter.setPen(m_dim ? scheme.textTertiary : scheme.textSecondary);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::TextWordWrap, m_title);
    double y = area.top() + titleHeight + 12;
    if (m_items.empty()) {
        drawLine(painter, QRectF(area.left(), y, area.width(), lineHeight(theme::font14())), theme::font14(),
                 scheme.textTertiary, texts::kEnDash.toString());
        return;
    }
    const int row = std::max(lineHeight(theme::font13()), lineHeight(mono(13)));
    for (const TopCount& item : m_items) {
        const QString count = QString::number(item.count);
        // The extra pixel keeps rounding from making drawLine() shorten the count.
        const double countWidth = QFontMetricsF(mono(13)).horizontalAdvance(count) + 1;
        drawLine(painter, QRectF(area.right() - countWidth, y, countWidth, row), mono(13), scheme.textSecondary,
                 count, Qt::AlignRight | Qt::AlignVCenter);
        // The name gets what the count leaves, less a gap of 8, and is elided there: in an area of
        // 180 with a count 25 wide, it has 147. The floor of 0 covers a card narrower than its
        // count.
        drawLine(painter, QRectF(area.left(), y, std::max(0.0, area.width() - countWidth - 8), row),
                 theme::font13(), scheme.textPrimary, item.name);
        y += row + 9;
    }
}

// --- HistogramCard ---

HistogramCard::HistogramCard(QString title, QString emptyMessage, bool numericAxis, QWidget* parent)
    : StatsCard(18, 20, parent), m_title(std::move(title)), m_empty(std::move(emptyMessage)),
      m_numeric(numericAxis)
{
}

// Unlike the setters that compare first, this one asks for a new layout and a repaint at each
// call.
void HistogramCard::setBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    contentChanged();
}

std::vector<HistogramCard::Bar> HistogramCard::bpmBars(const std::vector<BpmBucketCount>& buckets)
{
    std::vector<Bar> bars;
    for (const BpmBucketCount& b : buckets) {
        // A bucket covers five whole BPM values, so a bucketLow of 125 is labelled "125–129".
        bars.push_back({u"%1–%2"_s.arg(b.bucketLow).arg(b.bucketLow + 4), double(b.bucketLow), b.count});
    }
    return bars;
}

std::vector<HistogramCard::Bar> HistogramCard::lufsBars(const std::vector<LufsRangeCount>& ranges)
{
    std::vector<Bar> bars;
    for (const LufsRangeCount& r : ranges) {
        // A range without a finite lower bound has no place on the axis and is left out, so the
        // chart can hold fewer bars than there are ranges.
        if (!std::isfinite(r.low)) {
            continue;
        }
        // Ranges are 2 wide: a low of -10 is labelled with the bounds -10 and -8.
        bars.push_back({lufsBoundLabel(r.low) + u" to "_s + lufsBoundLabel(r.low + 2), r.low, r.count});
    }
    return bars;
}

std::vector<HistogramCard::Bar> HistogramCard::yearBars(const std::vector<YearCount>& years)
{
    std::vector<Bar> bars;
    for (const YearCount& y : years) {
        // The year itself is the position, which lets the numeric axis space the bars by the years
        // between them.
        bars.push_back({QString::number(y.year), double(y.year), y.count});
    }
    return bars;
}

int HistogramCard::contentHeight(int width) const
{
    const int title = wrappedHeight(theme::font12(), m_title, width);
    if (m_bars.empty()) {
        return title + 16 + wrappedHeight(theme::font14(), m_empty, width);
    }
    // The chart's height is fixed whatever the number of bars, and it includes the strip for the
    // labels.
    return title + 16 + kChartHeight;
}

void HistogramCard::paintContent(QPainter& painter, const QRectF& area, const theme::Scheme& scheme) const
{
    const int titleHeight = wrappedHeight(theme::font12(), m_title, int(area.width()));
    painter.setFont(theme::font12());
    painter.setPen(scheme.textSecondary);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::TextWordWrap, m_title);
    const double top = area.top() + titleHeight + 16;
    if (m_bars.empty()) {
        painter.setFont(theme::font14());
        painter.setPen(scheme.textTertiary);
        painter.drawText(QRectF(area.left(), top, area.width(), area.bottom() - top), Qt::TextWordWrap, m_empty);
        return;
    }
    const QFont labelFont = mono(9.5);
    const QFontMetricsF fm(labelFont);
    const double labelHeight = std::ceil(fm.height()) + 4;
    // The labels take their strip from the bottom of kChartHeight, and the bars get the rest.
    const QRectF plot(area.left(), top, area.width(), kChartHeight - labelHeight);
    // Starts at 1 so that the division below also holds when the counts are all zero.
    qint64 most = 1;
    for (const Bar& bar : m_bars) {
        most = std::max(most, bar.count);
    }
    // Slots: one per category, or one per year between the first and the last.
    const size_t n = m_bars.size();
    // On the numeric axis the first and last bars set the range, so the bars must come in
    // ascending order. Years 1998, 2000 and 2003 give 6 slots, and 2000 stands at index 2, leaving
    // the slot of 1999 empty.
    const double first = m_bars.front().position;
    const double last = m_bars.back().position;
    const double slots = m_numeric ? (last - first + 1) : double(n);
    const double slot = plot.width() / std::max(slots, 1.0);
    // A bar takes 70% of its slot: 12 slots across 240 pixels are 20 wide each, with bars of 14.
    // The limits keep a bar visible on a very long axis and stop a lone one from filling the card.
    const double barWidth = std::clamp(slot * 0.7, 1.0, 40.0);
    QColor fill = scheme.accent;
    fill.setAlphaF(fill.alphaF() * 0.85f);
    // Kept for the second loop, which centres the labels under the bars.
    std::vector<double> centres;
    centres.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double index = m_numeric ? (m_bars[i].position - first) : double(i);
        const double centre = plot.left() + (index + 0.5) * slot;
        centres.push_back(centre);
        // Heights are relative to the largest count: with a largest count of 20, a bar of 5 takes
        // a quarter of the plot.
        const double h = plot.height() * double(m_bars[i].count) / double(most);
        painter.fillRect(QRectF(centre - barWidth / 2, plot.bottom() - h, barWidth, h), fill);
    }
    // Labels where they do not collide: each needs its own width plus a gap.
    painter.setFont(labelFont);
    painter.setPen(scheme.textTertiary);
    // Far to the left of the plot, so that the first label passes the collision test.
    double lastRight = -1e9;
    for (size_t i = 0; i < n; ++i) {
        const double w = fm.horizontalAdvance(m_bars[i].label);
        // Centred under its bar, but moved inwards near the edges so that the label stays within
        // the plot.
        const double left = std::clamp(centres[i] - w / 2, plot.left(), plot.right() - w);
        // After a label that ends at 140, the next must start at 146 or later. A skipped label
        // leaves lastRight alone, so the following one is measured against the last label drawn;
        // the bar itself is there either way.
        if (left < lastRight + 6) {
            continue;
        }
        painter.drawText(QRectF(left, plot.bottom() + 4, w + 1, labelHeight), Qt::AlignLeft | Qt::AlignTop,
                         m_bars[i].label);
        lastRight = left + w;
    }
}

// --- AvgFreqProfileCard ---

AvgFreqProfileCard::AvgFreqProfileCard(QWidget* parent) : StatsCard(18, 18, parent) {}

void AvgFreqProfileCard::setValues(std::optional<double> low, std::optional<double> mid,
                                   std::optional<double> high)
{
    m_low = finiteOrAbsent(low);
    m_mid = finiteOrAbsent(mid);
    m_high = finiteOrAbsent(high);
    contentChanged();
}

QStringList AvgFreqProfileCard::rowTexts() const
{
    // One missing band empties the whole profile. contentHeight() and paintContent() both go by
    // this result, so they agree on whether to show rows or the dash.
    if (!m_low || !m_mid || !m_high) {
        return {};
    }
    QStringList rows;
    for (const double value : {*m_low, *m_mid, *m_high}) {
        QString text = formatFixed(value, 1);
        // The sign is read from the formatted text, not from the number, so it matches the digits
        // shown: "1.2" becomes "+1.2 dB". This relies on formatFixed() writing an ASCII minus.
        if (!text.startsWith(u'-')) {
            text.prepend(u'+');
        }
        rows.append(text + u" dB"_s);
    }
    return rows;
}

int AvgFreqProfileCard::contentHeight(int width) const
{
    const int title = wrappedHeight(theme::font12(), texts::kAvgProfile.toString(), width);
    if (rowTexts().isEmpty()) {
        return title + 8 + lineHeight(theme::systemFont(24, QFont::DemiBold));
    }
    const int row = std::max(lineHeight(theme::font11()), lineHeight(mono(12)));
    // Three rows with two gaps of 4: rows of 16 pixels take 3 * 16 + 2 * 4 = 56 below the title
    // and its gap of 8.
    return title + 8 + 3 * row + 2 * 4;
}

void AvgFreqProfileCard::paintContent(QPainter& painter, const QRectF& area, const theme::Scheme& scheme) const
{
    const QString title = texts::kAvgProfile.toString();
    const int titleHeight = wrappedHeight(theme::font12(), title, int(area.width()));
    painter.setFont(theme::font12());
    painter.setPen(scheme.textSecondary);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::TextWordWrap, title);
    double y = area.top() + titleHeight + 8;
    const QStringList rows = rowTexts();
    if (rows.isEmpty()) {
        const QFont big = theme::systemFont(24, QFont::DemiBold);
        drawLine(painter, QRectF(area.left(), y, area.width(), lineHeight(big)), big, scheme.textTertiary,
                 texts::kEnDash.toString());
        return;
    }
    const int row = std::max(lineHeight(theme::font11()), lineHeight(mono(12)));
    const QString names[] = {u"Low"_s, u"Mid"_s, u"High"_s};
    for (int i = 0; i < 3; ++i) {
        drawLine(painter, QRectF(area.left(), y, 30, row), theme::font11(), scheme.textSecondary, names[i]);
        // The values start at 38, after the name column of 30 and a gap of 8, so they line up
        // whichever name stands before them.
        drawLine(painter, QRectF(area.left() + 38, y, area.width() - 38, row), mono(12), scheme.textPrimary,
                 rows.at(i));
        y += row + 4;
    }
}

// --- SubmissionStatusCard ---

SubmissionStatusCard::SubmissionStatusCard(QWidget* parent) : StatsCard(18, 18, parent) {}

void SubmissionStatusCard::setByStatus(std::vector<TopCount> byStatus)
{
    if (byStatus != m_byStatus) {
        m_byStatus = std::move(byStatus);
        contentChanged();
    }
}

QString SubmissionStatusCard::statusTitle(const QString& raw)
{
    // Each word capitalised, the other letters small.
    bool wordStart = true;
    // A letter is capitalised when wordStart is still set, and exchange() clears the flag for the
    // letters after it. Only white space sets it again, so "in review" becomes "In Review" but
    // "in-review" becomes "In-review". This depends on the characters being visited in order.
    return lowerCasedWithCapitals(raw, [&wordStart](qsizetype, char32_t c) {
        if (QChar::isLetter(c)) {
            return std::exchange(wordStart, false);
        }
        wordStart = QChar::isSpace(c);
        return false;
    });
}

int SubmissionStatusCard::contentHeight(int width) const
{
    const int title = wrappedHeight(theme::font12(), texts::kByStatus.toString(), width);
    if (m_byStatus.empty()) {
        // The message may wrap in a narrow card, so it is measured as a block and not as one line.
        return title + 8 + wrappedHeight(theme::font14(), texts::kNoSubmissions.toString(), width);
    }
    const int row = std::max(lineHeight(theme::font13()), lineHeight(mono(13)));
    // Counted as in TopListCard, with a gap of 9 between rows, but with 8 instead of 12 below the
    // title.
    return title + 8 + int(m_byStatus.size()) * row + int(m_byStatus.size() - 1) * 9;
}

void SubmissionStatusCard::paintContent(QPainter& painter, const QRectF& area, const theme::Scheme& scheme) const
{
    const QString title = texts::kByStatus.toString();
    const int titleHeight = wrappedHeight(theme::font12(), title, int(area.width()));
    painter.setFont(theme::font12());
    painter.setPen(scheme.textSecondary);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::TextWordWrap, title);
    double y = area.top() + titleHeight + 8;
    if (m_byStatus.empty()) {
        painter.setFont(theme::font14());
        painter.setPen(scheme.textTertiary);
        painter.drawText(QRectF(area.left(), y, area.width(), area.bottom() - y), Qt::TextWordWrap,
                         texts::kNoSubmissions.toString());
        return;
    }
    const int row = std::max(lineHeight(theme::font13()), lineHeight(mono(13)));
    // Rows keep the order they were given. The stored names stay raw and are turned into titles at
    // painting, so setByStatus() compares the raw names.
    for (const TopCount& entry : m_byStatus) {
        const QString count = QString::number(entry.count);
        const double countWidth = QFontMetricsF(mono(13)).horizontalAdvance(count) + 1;
        drawLine(painter, QRectF(area.right() - countWidth, y, countWidth, row), mono(13), scheme.textSecondary,
                 count, Qt::AlignRight | Qt::AlignVCenter);
        drawLine(painter, QRectF(area.left(), y, area.width() - countWidth - 8, row), theme::font13(),
                 scheme.textPrimary, statusTitle(entry.name));
        y += row + 9;
    }
}

// --- ActionItemRow ---

ActionItemRow::ActionItemRow(library::ActionFilter filter, std::function<void(const QString&)> apply,
                             QWidget* parent)
    : QAbstractButton(parent), m_filter(filter), m_apply(std::move(apply))
{
    // Kept as the button's text; paintEvent() reads it back with text().
    setText(library::title(filter));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row can be reached with the Tab key, while a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The row is not disabled at a count of zero; its click still arrives and is dropped here.
        // The count is read at the click, so the latest setCount() decides.
        if (m_count > 0 && m_apply) {
            m_apply(library::rawValue(m_filter));
        }
    });
}

void ActionItemRow::setCount(qint64 count)
{
    if (count != m_count) {
        m_count = count;
        // A repaint is enough: the size hint does not depend on the count.
        update();
    }
}

QSize ActionItemRow::sizeHint() const
{
    const int row = std::max(lineHeight(theme::font13()), lineHeight(mono(13)));
    // The 24 is the inset of 12 above and below that paintEvent() takes off again. The width is a
    // mere hint, as the row expands sideways.
    return {400, row + 24};
}

void ActionItemRow::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    const bool dim = isDimmed();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor surface = scheme->bgSurface;
    QColor border = scheme->borderDefault;
    // Tested first, so a dimmed row does not react visibly to the mouse; a pressed row in turn
    // takes precedence over a hovered one.
    if (dim) {
        surface = theme::withOpacity(surface, 0.4);
        border = theme::withOpacity(border, 0.45);
    } else if (isDown()) {
        surface = surface.darker(108);
    } else if (underMouse()) {
        surface = surface.lighter(106);
    }
    ui::painting::roundedBox(painter, QRectF(rect()), 8, surface, border);
    const QRectF area = QRectF(rect()).adjusted(16, 12, -16, -12);
    const double chevron = 14;
    ui::symbols::draw(painter, QRectF(area.right() - chevron, area.top(), chevron, area.height()),
                      u"chevron.right", dim ? scheme->borderStrong : scheme->textTertiary,
                      ui::symbols::pixelSizeFor(theme::font11()));
    const QString count = QString::number(m_count);
    const double countWidth = QFontMetricsF(mono(13)).horizontalAdvance(count) + 1;
    // The row is laid out from the right: chevron, gap of 8, count, gap of 8, then the title in
    // what is left. In a row 400 wide the area ends at 384, so the count ends at 384 - 14 - 8 =
    // 362; a count 20 wide leaves the title 362 - 20 - 8 - 16 = 318.
    const double countRight = area.right() - chevron - 8;
    drawLine(painter, QRectF(countRight - countWidth, area.top(), countWidth, area.height()), mono(13),
             dim ? scheme->textTertiary : scheme->textSecondary, count, Qt::AlignRight | Qt::AlignVCenter);
    drawLine(painter, QRectF(area.left(), area.top(), countRight - countWidth - 8 - area.left(), area.height()),
             theme::font13(), dim ? scheme->textTertiary : scheme->textPrimary, text());
}

}  // namespace quelto::stats
