/*
 * Turns a statistics snapshot into a paginated PDF, written to a device or to a file, and supplies
 * the text helpers the report is built from. The layout code runs twice over the same snapshot:
 * first without a painter, only to learn how many pages there are, then with one, so that each
 * footer can show the total. Both passes must therefore make identical page breaks, which is why
 * sizes are measured against the PDF device and why drawing helpers return the same heights with
 * or without a painter. A cursor moves down the page as sections are laid out, and a section that
 * lacks room closes the page with its footer and starts another.
 */
#include "stats/stats_report.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QLocale>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "platform/values.h"

namespace quelto::stats {

using namespace Qt::StringLiterals;

namespace {

// Page geometry in points; y is measured upwards from the page's bottom edge, as in PDF.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kMargin = 44;
constexpr double kLeft = kMargin;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;  // 524
constexpr double kRight = kLeft + kContentWidth;            // 568
constexpr double kPageTop = kPageHeight - kMargin;          // 748
// Section content stops 72 points above the bottom edge. The footer's text begins at 28 and runs
// downwards, so the two cannot meet as long as blocks ask for their space first.
constexpr double kFloor = kMargin + 28;                     // 72
constexpr double kFooterTop = 28;

const QColor kInk = QColor::fromRgbF(0.043f, 0.055f, 0.075f);
const QColor kAccent = QColor::fromRgbF(0.184f, 0.478f, 0.851f);
const QColor kMuted = QColor::fromRgbF(0.45f, 0.45f, 0.45f);
const QColor kPanel = QColor::fromRgbF(0.955f, 0.955f, 0.955f);
const QColor kRule = QColor::fromRgbF(0.86f, 0.86f, 0.86f);
const QColor kBarTrack = QColor::fromRgbF(0.9f, 0.9f, 0.9f);

// This and kNoData are also markers: drawTiles compares a value with them to choose the muted
// style, so helpers must return them bare, without a suffix.
const QString kEnDash = u"–"_s;
const QString kNoData = u"No data"_s;

QUrl footerUrl()
{
    // Built on the first call and then kept. Every link in the report leads here, whatever text it
    // shows.
    static const QUrl url(u"https://"_s + reportSiteHost()
                          + u"/?utm_source=app&utm_medium=pdf&utm_campaign=library-stats"_s);
    return url;
}

// The PDF's text layer maps each glyph back to its character through the font's character
// map. Shaping swaps in contextual alternates that map has no entry for (Inter raises "(" and
// "–" beside capitals), and the text layer lost those characters: Latin text is drawn from
// the character map's own glyphs.
QFont reportFont(const QStringList& families, double size, QFont::Weight weight)
{
    QFont font;
    // The families are tried in order, so the later names are fallbacks for systems where the
    // first is not installed.
    font.setFamilies(families);
    font.setPointSizeF(size);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont systemFont(double size, QFont::Weight weight = QFont::Normal)
{
    return reportFont({u"Inter"_s, u"DejaVu Sans"_s, u"Sans Serif"_s}, size, weight);
}

QFont monoFont(double size, QFont::Weight weight = QFont::Normal)
{
    QFont font = reportFont({u"JetBrains Mono"_s, u"DejaVu Sans Mono"_s, u"Monospace"_s}, size,
                            weight);
    // setStyleHint also sets the style strategy and would put back the default if given the hint
    // alone, undoing the PreferNoShaping from reportFont. Hence it is named again here.
    font.setStyleHint(QFont::Monospace, QFont::PreferNoShaping);
    return font;
}

QString statusDisplayName(const QString& raw)
{
    const auto status = storage::submissionStatusFromRawValue(raw);
    // A status that the storage code does not recognise is shown by its raw text, so its count
    // still appears under some name.
    return status ? storage::submissionStatusTitle(*status) : raw;
}

// One histogram of the distributions section. `scale` is the count that fills the whole bar width;
// starting at 1 keeps it usable as a divisor even if all counts are zero.
struct DistributionColumn {
    QString title;
    std::vector<std::pair<QString, qint64>> rows;
    qint64 scale = 1;
};

// Lays the report out; draws only when it has a painter (the drawing pass).
class ReportWriter {
public:
    // The snapshot, the icon and the PDF writer are kept by reference and must outlive this
    // object; the date is turned into text here once.
    ReportWriter(const StatsSnapshot& snapshot, const QDate& exportedOn, const QImage& icon, QPdfWriter& pdf)
        : m_s(snapshot), m_date(reportDateText(exportedOn)), m_icon(icon), m_pdf(pdf)
    {
    }

    int pageNumber() const { return m_pageNumber; }

    // One pass: the counting pass without a painter, the drawing pass with one.
    void render(QPainter* painter, int pageTotal)
    {
        // Everything that layout depends on is set back here or in beginPage, so the second pass
        // starts exactly as the first did. State added to this class that influences layout has to
        // be reset here too, or the page total may be wrong.
        m_painter = painter;
        m_pageTotal = std::max(pageTotal, 1);
        m_pageNumber = 0;
        m_section = 0;
        beginPage(true);
        overview();
        artistsAndLabels();
        profileAndFormats();
        qualityAverages();
        distributions();
        statusAndSubmissions();
        aboutBlock();
        // Pages that fill up get their footer just before the next one begins; the last page has
        // no successor, so its footer is drawn here.
        drawFooter();
    }

private:
    // Converts a height above the page's bottom edge into the painter's coordinate, which grows
    // downwards: 748, the top of the content, becomes 44.
    static double top(double y) { return kPageHeight - y; }

    // Measured for the PDF device, not for the screen or the painter, which does not exist in the
    // counting pass. Any other device could wrap lines differently and move page breaks.
    QFontMetricsF metrics(const QFont& font) const { return QFontMetricsF(font, &m_pdf); }

    double lineWidth(const QString& text, const QFont& font) const
    {
        return metrics(font).horizontalAdvance(text);
    }

    // Wrapped at `width`; the height, rounded up, is the same in both passes.
    double textHeight(const QString& text, const QFont& font, double width) const
    {
        const QRectF bounds = metrics(font).boundingRect(QRectF(0, 0, std::max(width, 1.0), 800),
                                                         Qt::TextWordWrap, text);
        return std::ceil(bounds.height());
    }

    // `t` is the top edge of the text in page coordinates. The height is returned in both passes,
    // so callers can move the cursor by it without asking whether anything was drawn.
    double drawText(const QString& text, const QFont& font, const QColor& color, double x, double t,
                    double width)
    {
        const double h = textHeight(text, font, width);
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(color);
            m_painter->drawText(QRectF(x, top(t), std::max(width, 1.0), h),
                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        }
        return h;
    }

    // On one line, ending at `right`.
    double drawRightAligned(const QString& text, const QFont& font, const QColor& color,
                            double right, double t)
    {
        const double w = lineWidth(text, font);
        // The box is 2 points wider than the text, so that a small rounding difference does not
        // wrap the last word. Text is left-aligned in it and so still ends at `right`.
        return drawText(text, font, color, right - w, t, w + 2);
    }

    // Link text: drawn through a text document, whose anchors the PDF engine writes as link
    // annotations over the text.
    double drawLink(const QString& text, const QFont& font, double x, double t, double width)
    {
        const double h = textHeight(text, font, width);
        // The height comes from the same measurement as plain text, not from the document below,
        // so the counting pass can stop here without building one.
        if (!m_painter) {
            return h;
        }
        QTextDocument document;
        // Makes the document lay its text out with the PDF's metrics; the zero margin below then
        // puts the text at the very corner that is translated to.
        document.documentLayout()->setPaintDevice(&m_pdf);
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setTextWidth(width);
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(kAccent);
        format.setAnchor(true);
        format.setAnchorHref(footerUrl().toString());
        QTextCursor cursor(&document);
        cursor.insertText(text, format);
        m_painter->save();
        // drawContents paints from the origin, so the painter is moved to the text's top left
        // corner and restored afterwards, leaving later drawing unaffected.
        m_painter->translate(x, top(t));
        document.drawContents(m_painter);
        m_painter->restore();
        return h;
    }

    void drawRule(double y, double x = kLeft, double width = kContentWidth)
    {
        if (!m_painter) {
            return;
        }
        m_painter->setPen(QPen(kRule, 0.6));
        m_painter->drawLine(QPointF(x, top(y)), QPointF(x + width, top(y)));
    }

    // Takes the bottom edge, unlike the text helpers, which take the top. A tile hanging down from
    // the cursor is therefore passed as m_y - 62 with height 62.
    void fillRounded(double x, double bottom, double width, double height, double radius,
                     const QColor& color)
    {
        if (!m_painter) {
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(x, top(bottom + height), width, height), radius, radius);
        m_painter->fillPath(path, color);
    }

    void drawCount(qint64 n, const QFont& font, double right, double t)
    {
        drawRightAligned(QString::number(n), font, kMuted, right, t);
    }

    void beginPage(bool first)
    {
        // The painter already has a first page when it begins, so newPage is called only from the
        // second page on. Calling it for the first would leave a blank sheet in front.
        if (m_pageNumber > 0 && m_painter) {
            m_pdf.newPage();
        }
        ++m_pageNumber;
        if (m_painter) {
            m_painter->fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
        }
        m_y = kPageTop;
        drawHeader(first);
        // Taken after the header, whose height differs: the first page also has the introductory
        // line. ensureSpace compares the cursor with this to tell whether the page holds any
        // content yet.
        m_contentTop = m_y;
    }

    void drawHeader(bool first)
    {
        const double t = m_y;
        if (m_painter && !m_icon.isNull()) {
            m_painter->drawImage(QRectF(kLeft, top(t), 30, 30), m_icon);
        }
        // Text starts at 84: the left margin of 44, the icon's 30 and a gap of 10. The place stays
        // reserved when there is no icon.
        drawText(u"QUELTO"_s, systemFont(18, QFont::DemiBold), kInk, 84, t, 220);
        drawText(first ? u"Library statistics"_s : u"Library statistics / Analysis & status"_s,
                 systemFont(11), kMuted, 84, t - 20, 280);
        drawRightAligned(m_date, systemFont(11), kMuted, kRight, t - 8);
        // Without the introductory line the header always ends at 748 - 44 - 16 = 688. The page
        // height worked out in distributions() relies on this figure, so change both together.
        m_y = t - 44;
        drawRule(m_y);
        m_y -= 16;
        if (first) {
            drawIntroLine();
        }
    }

    void drawIntroLine()
    {
        const QString sentence =
            u"This library is played and analyzed in QUELTO, the music player built for producers. "_s;
        const QFont sentenceFont = systemFont(10.5);
        const QFont linkFont = systemFont(10.5, QFont::Medium);
        const QString host = reportSiteHost();
        const double w1 = lineWidth(sentence, sentenceFont);
        const double w2 = lineWidth(host, linkFont);
        // The host follows the sentence on the same line if both fit, the sentence's trailing
        // space separating them. Otherwise the sentence may wrap over the full width and the host
        // gets its own line below.
        if (w1 + w2 <= kContentWidth) {
            const double h1 = drawText(sentence, sentenceFont, kMuted, kLeft, m_y, w1 + 2);
            drawLink(host, linkFont, kLeft + w1, m_y, w2 + 4);
            m_y -= h1 + 16;
        } else {
            const double h1 = drawText(sentence, sentenceFont, kMuted, kLeft, m_y, kContentWidth);
            m_y -= h1 + 2;
            const double h2 = drawLink(host, linkFont, kLeft, m_y, w2 + 4);
            m_y -= h2 + 16;
        }
    }

    // Draws at a fixed height and leaves the cursor alone. In the counting pass the total is still
    // provisional, but as nothing here affects the layout, that does not matter.
    void drawFooter()
    {
        drawLink(reportSiteHost(), systemFont(9, QFont::Medium), kLeft, kFooterTop, 70);
        drawRightAligned(u"%1 / %2"_s.arg(m_pageNumber).arg(m_pageTotal), systemFont(9), kMuted,
                         kRight, kFooterTop);
    }

    // A block that does not fit above the floor goes to a new page, unless this page holds
    // nothing yet: a block taller than a page is then drawn where it is.
    void ensureSpace(double needed)
    {
        // For example, with the cursor at 200 a block of 150 would end at 50, below the floor of
        // 72, so it moves to a new page. The second condition also prevents an endless run of
        // empty pages. This may change m_y, so callers must read the cursor only afterwards.
        if (m_y - needed < kFloor && m_y < m_contentTop - 8) {
            drawFooter();
            beginPage(false);
        }
    }

    void beginSection(const QString& title, double bodyHeight)
    {
        // Asks for heading and body together, so a heading is not left alone at the foot of a
        // page. The heading itself uses 24 of the 28 points.
        ensureSpace(bodyHeight + 28);
        // Counted as sections are drawn, which gives 01, 02 and so on; reordering the calls in
        // render renumbers the headings.
        ++m_section;
        const QString number = QString::number(m_section).rightJustified(2, u'0');
        const QFont font = systemFont(15, QFont::DemiBold);
        const double w = lineWidth(number, font);
        drawText(number, font, kAccent, kLeft, m_y, w + 4);
        drawText(title, font, kInk, kLeft + w + 8, m_y, kContentWidth - w - 8);
        m_y -= 24;
    }

    void drawTiles(const std::vector<std::pair<QString, QString>>& tiles)
    {
        ensureSpace(62);
        const auto k = double(tiles.size());
        // The tiles share the width with gaps of 8: four of them get (524 - 24) / 4 = 125 points
        // each. An empty list yields 0 instead of a division by zero.
        const double tw = k > 0 ? (kContentWidth - (k - 1) * 8) / k : 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const double x = kLeft + double(i) * (tw + 8);
            fillRounded(x, m_y - 62, tw, 62, 8, kPanel);
            drawText(tiles[i].first, systemFont(9, QFont::Medium), kMuted, x + 12, m_y - 10, tw - 20);
            const QString& value = tiles[i].second;
            // Only a value that is a placeholder as a whole is muted. A band text with one dash
            // among its numbers still gets the large figures.
            if (value == kNoData || value == kEnDash) {
                drawText(value, systemFont(13), kMuted, x + 12, m_y - 28, tw - 20);
            } else {
                drawText(value, monoFont(16, QFont::DemiBold), kInk, x + 12, m_y - 28, tw - 20);
            }
        }
        // The tile's 62 points plus 18 of space before the next section; together they make the 80
        // that callers pass to beginSection.
        m_y -= 80;
    }

    static double topListHeight(const std::vector<TopCount>& entries)
    {
        // 24 points for title and rule, then 15 a row. An empty list counts as one row, for the
        // dash drawn in its place. Must match the steps in drawTopList, since sections reserve
        // space by it.
        return double(std::max<size_t>(entries.size(), 1)) * 15 + 24;
    }

    void drawTopList(const QString& title, const std::vector<TopCount>& entries, double x, double t,
                     double w)
    {
        drawText(title, systemFont(11, QFont::DemiBold), kInk, x, t, w - 52);
        drawRightAligned(u"TRACKS"_s, systemFont(8, QFont::Medium), kMuted, x + w, t - 2);
        drawRule(t - 16, x, w);
        if (entries.empty()) {
            drawText(kEnDash, systemFont(11), kMuted, x, t - 24, w);
            return;
        }
        const QFont nameFont = systemFont(11);
        double r = t - 24;
        for (const TopCount& entry : entries) {
            // Shortened to one line first, because drawText would wrap a long name into the row
            // below. The 36 points left over belong to the count.
            drawText(truncatedText(entry.name, metrics(nameFont), w - 36), nameFont, kInk, x, r, w - 36);
            drawCount(entry.count, monoFont(11), x + w, r);
            r -= 15;
        }
    }

    // 18 points for the title and 20 for each row with its bar, the same steps
    // drawDistributionColumn takes. distributions() also divides by these numbers to find how many
    // rows fit.
    static double columnHeight(size_t rows) { return double(std::max<size_t>(rows, 1)) * 20 + 18; }

    // Draws rows [from, to) under the title, so a column continued on another page carries its
    // title again.
    void drawDistributionColumn(const DistributionColumn& column, size_t from, size_t to, double x,
                                double t, double w)
    {
        drawText(column.title, systemFont(11, QFont::DemiBold), kInk, x, t, w);
        const QFont rowFont = monoFont(9);
        double r = t - 18;
        for (size_t i = from; i < to; ++i) {
            const auto& [label, count] = column.rows[i];
            drawText(label, rowFont, kInk, x, r, w - 28);
            drawCount(count, rowFont, x + w, r);
            const double yb = r - 15.5;
            fillRounded(x, yb, w, 3.5, 1.5, kBarTrack);
            // The bar is proportional to the column's largest count: at a scale of 40, a count of
            // 10 fills a quarter of the width. The minimum of 2 points keeps tiny counts visible.
            fillRounded(x, yb, std::max(2.0, double(count) * w / double(column.scale)), 3.5, 1.5, kAccent);
            r -= 20;
        }
    }

    void drawParagraph(const QString& text)
    {
        const QFont font = systemFont(11);
        const double h = textHeight(text, font, kContentWidth);
        // Must come before the cursor is used, as it may start a new page and move m_y to its top.
        ensureSpace(h);
        drawText(text, font, kInk, kLeft, m_y, kContentWidth);
        m_y -= h;
    }

    // --- the sections ---

    void overview()
    {
        beginSection(u"Library overview"_s, 80);
        drawTiles({
            {u"Total tracks"_s, QString::number(m_s.trackCount)},
            {u"Total hours"_s, formatFixed(m_s.totalHours, 1)},
            {u"Library size"_s, formatFixed(m_s.librarySizeGB, 2) + u" GB"_s},
            {u"Analyzed"_s, u"%1 / %2"_s.arg(m_s.analysis.analysed)
                                .arg(m_s.analysis.analysed + m_s.analysis.notAnalysed)},
        });
    }

    void artistsAndLabels()
    {
        const auto artists = firstEntries(m_s.artists, StatsSnapshot::kReportTopLimit);
        const auto labels = firstEntries(m_s.labels, StatsSnapshot::kReportTopLimit);
        // The lists stand side by side, so the taller one decides the section's height. Both are
        // drawn from the same y0, and the cursor moves once, past the taller.
        const double h = std::max(topListHeight(artists), topListHeight(labels));
        beginSection(u"Artists & labels"_s, h);
        const double y0 = m_y;
        const double cw = (kContentWidth - 22) / 2;
        drawTopList(u"Top artists"_s, artists, kLeft, y0, cw);
        drawTopList(u"Top labels"_s, labels, kLeft + cw + 22, y0, cw);
        m_y = y0 - h - 8;
    }

    void profileAndFormats()
    {
        const int limit = StatsSnapshot::kReportTopLimit;
        const auto genres = firstEntries(m_s.genres, limit);
        const auto mixTypes = firstEntries(m_s.mixTypes, limit);
        const auto keys = firstEntries(m_s.keys, limit);
        const auto types = firstEntries(m_s.fileTypes, limit);
        const double e = topListHeight(genres);
        // The left column stacks genres and mix types with a gap of 16, so its height is the sum
        // of both; the other two columns hold one list each.
        const double h = std::max({e + 16 + topListHeight(mixTypes), topListHeight(keys),
                                   topListHeight(types)});
        beginSection(u"Musical profile & file formats"_s, h);
        const double y0 = m_y;
        const double cw = (kContentWidth - 36) / 3;
        drawTopList(u"Top genres"_s, genres, kLeft, y0, cw);
        drawTopList(u"Top mix types"_s, mixTypes, kLeft, y0 - e - 16, cw);
        drawTopList(u"Top keys"_s, keys, kLeft + cw + 18, y0, cw);
        drawTopList(u"File types"_s, types, kLeft + 2 * (cw + 18), y0, cw);
        m_y = y0 - h - 8;
    }

    void qualityAverages()
    {
        beginSection(u"Quality averages"_s, 80);
        // Shown as a whole number; the dash appears both when there is no average and when
        // rounding gives no value.
        const std::optional<qint64> bpm = m_s.avgBpm ? roundedHalfAway(*m_s.avgBpm) : std::nullopt;
        drawTiles({
            {u"Avg LUFS"_s, signedValueText(m_s.avgLufs, 1, u" LUFS"_s)},
            {u"Avg crest"_s, m_s.avgCrest ? formatFixed(*m_s.avgCrest, 2) : kEnDash},
            {u"Avg BPM"_s, bpm ? QString::number(*bpm) : kEnDash},
            {u"Low / mid / high"_s, bandDeviationText(m_s.avgDevLow, m_s.avgDevMid, m_s.avgDevHigh)},
        });
    }

    std::vector<DistributionColumn> distributionColumns() const
    {
        std::vector<DistributionColumn> columns;
        // Drops a histogram without rows, so that the remaining ones share the full width, and
        // sets the scale to the largest count.
        const auto add = [&](DistributionColumn column) {
            if (column.rows.empty()) {
                return;
            }
            for (const auto& row : column.rows) {
                column.scale = std::max(column.scale, row.second);
            }
            columns.push_back(std::move(column));
        };
        DistributionColumn lufs{u"LUFS"_s, {}, 1};
        for (const LufsRangeCount& range : m_s.lufsRanges) {
            lufs.rows.emplace_back(lufsBoundLabel(range.low) + u" to "_s + lufsBoundLabel(range.low + 2),
                                   range.count);
        }
        add(std::move(lufs));
        DistributionColumn bpm{u"BPM"_s, {}, 1};
        for (const BpmBucketCount& bucket : m_s.bpmBuckets) {
            // The label gives the lowest value and the one 4 above it, so a bucket starting at 120
            // reads 120–124.
            bpm.rows.emplace_back(u"%1–%2"_s.arg(bucket.bucketLow).arg(bucket.bucketLow + 4), bucket.count);
        }
        add(std::move(bpm));
        DistributionColumn years{u"Year"_s, {}, 1};
        for (const YearCount& year : m_s.years) {
            years.rows.emplace_back(QString::number(year.year), year.count);
        }
        add(std::move(years));
        return columns;
    }

    void distributions()
    {
        const std::vector<DistributionColumn> columns = distributionColumns();
        size_t longest = 0;
        for (const DistributionColumn& column : columns) {
            longest = std::max(longest, column.rows.size());
        }
        const double h = columns.empty() ? 20 : columnHeight(longest);
        // A column longer than a page goes on over the next pages; the heading asks only for
        // as much room as one page can give.
        const double pageBody = (kPageTop - 60) - kFloor - 28;
        // pageBody is 688 - 72 - 28 = 588, so the request never exceeds the 616 points of an empty
        // continuation page. A column of 40 rows, 818 points high, starts on a fresh page: 28 rows
        // fit beneath the heading, and the other 12 go on the next page.
        beginSection(u"Distributions"_s, std::min(h, pageBody));
        if (columns.empty()) {
            const double th = drawText(u"No distribution data yet."_s, systemFont(11), kMuted, kLeft,
                                       m_y, kContentWidth);
            m_y -= th + 12;
            return;
        }
        const auto c = double(columns.size());
        const double cw = (kContentWidth - (c - 1) * 18) / c;
        size_t from = 0;
        while (true) {
            const double y0 = m_y;
            // Rows that fit between the cursor and the floor after the column title. At least one
            // is taken, so each turn advances `to` and the loop ends.
            const auto fit = size_t(std::max(1.0, std::floor((y0 - kFloor - 18) / 20)));
            const size_t to = std::min(longest, from + fit);
            for (size_t i = 0; i < columns.size(); ++i) {
                const DistributionColumn& column = columns[i];
                const size_t end = std::min(column.rows.size(), to);
                // A column whose rows have run out is left off the later pages, while the longer
                // ones keep their horizontal positions.
                if (from < end || from == 0) {
                    drawDistributionColumn(column, std::min(from, end), end, kLeft + double(i) * (cw + 18),
                                           y0, cw);
                }
            }
            m_y = y0 - columnHeight(to - from) - 8;
            if (to >= longest) {
                break;
            }
            // The page is changed directly instead of through ensureSpace, since the rows left are
            // known to need one. The footer has to be drawn before beginPage raises the page
            // number.
            from = to;
            drawFooter();
            beginPage(false);
        }
    }

    void statusAndSubmissions()
    {
        const auto& filters = library::allActionFilters();
        const SubmissionSummary& subs = m_s.submissions;
        const double left = double(filters.size()) * 15 + 50;
        double right = 112;
        if (subs.total > 0) {
            const size_t extra = subs.byLabel.empty() ? 0 : subs.byLabel.size() + 1;
            // Mirrors the drawing below: one row for each status, and for labels one extra row for
            // their heading. Two statuses and three labels give 6 * 15 + 150 = 240. Change these
            // sums along with the row steps.
            right = double(subs.byStatus.size() + extra) * 15 + 150;
        }
        const double h = std::max(left, right);
        beginSection(u"Library status & submissions"_s, h);
        const double y0 = m_y;
        const double pw = (kContentWidth - 12) / 2;
        // Both panels get the height of the taller one and are filled before the text, which they
        // would otherwise cover.
        fillRounded(kLeft, y0 - h, pw, h, 8, kPanel);
        fillRounded(kLeft + pw + 12, y0 - h, pw, h, 8, kPanel);

        const QFont rowFont = systemFont(11);
        const QFont countFont = monoFont(11);
        drawText(u"Tracks that need attention"_s, systemFont(12, QFont::DemiBold), kInk, 58, y0 - 14, pw - 28);
        double r = y0 - 36;
        for (size_t i = 0; i < filters.size(); ++i) {
            drawText(library::title(filters[i]), rowFont, kInk, 58, r, pw - 56);
            // Counts are matched to filters by position, so actionCounts must follow the order of
            // allActionFilters() and have an entry for each.
            drawCount(m_s.actionCounts[i], countFont, kLeft + pw - 14, r);
            r -= 15;
        }

        const double tx = kLeft + pw + 12 + 14;
        const double countRight = kLeft + pw + 12 + pw - 14;
        drawText(u"Submissions"_s, systemFont(12, QFont::DemiBold), kInk, tx, y0 - 14, 228);
        drawText(u"Total sent"_s, systemFont(9, QFont::Medium), kMuted, tx, y0 - 38, 228);
        drawText(QString::number(subs.total), monoFont(22, QFont::DemiBold), kInk, tx, y0 - 52, 228);
        if (subs.total == 0) {
            drawText(u"No submissions yet"_s, rowFont, kMuted, tx, y0 - 82, 228);
        } else {
            r = y0 - 84;
            for (const TopCount& status : subs.byStatus) {
                drawText(statusDisplayName(status.name), rowFont, kInk, tx, r, 200);
                drawCount(status.count, countFont, countRight, r);
                r -= 15;
            }
            if (!subs.byLabel.empty()) {
                r -= 4;
                drawText(u"Labels"_s, systemFont(9, QFont::Medium), kMuted, tx, r, 228);
                r -= 16;
                for (const TopCount& label : subs.byLabel) {
                    drawText(truncatedText(label.name, metrics(rowFont), 200), rowFont, kInk, tx, r, 200);
                    drawCount(label.count, countFont, countRight, r);
                    r -= 15;
                }
            }
        }
        m_y = y0 - h - 16;
    }

    void aboutBlock()
    {
        // Reserves room for the whole closing block at once, so that its rule and title do not end
        // up on a different page from the paragraphs.
        ensureSpace(210);
        drawRule(m_y);
        m_y -= 16;
        drawText(u"About QUELTO"_s, systemFont(15, QFont::DemiBold), kInk, kLeft, m_y, kContentWidth);
        m_y -= 22;
        drawParagraph(u"QUELTO is a native desktop music player for producers. It plays your own "
                      "collection with key, BPM and LUFS on screen, filters it by any of them, and "
                      "drags any track straight into your DAW."_s);
        m_y -= 8;
        drawParagraph(u"On import, QUELTO measures each track\u2019s key, BPM, loudness, true peak, "
                      "crest and frequency curve, builds a sound profile for every label in the "
                      "library, and keeps a log of every demo you send. Files stay where they are "
                      "and are never changed."_s);
        m_y -= 10;
        const QString closing = u"Made with QUELTO. More at "_s + reportSiteHost();
        const QFont font = systemFont(11, QFont::DemiBold);
        const double h = drawLink(closing, font, kLeft, m_y, lineWidth(closing, font) + 4);
        m_y -= h + 8;
    }

    const StatsSnapshot& m_s;
    const QString m_date;
    const QImage& m_icon;
    QPdfWriter& m_pdf;
    QPainter* m_painter = nullptr;
    // The next free height, measured from the bottom edge; it falls as content is added and
    // returns to the top with each page.
    double m_y = 0;
    double m_contentTop = 0;
    int m_pageNumber = 0;
    int m_pageTotal = 1;
    int m_section = 0;
};

Error reportError(const QString& message)
{
    // All failures of the report share one domain and code; only the message tells them apart.
    return Error{u"report"_s, 1, message};
}

}  // namespace

QString reportSiteHost()
{
    return u"quelto.app"_s;
}

QString reportDateText(const QDate& day)
{
    // Always US English, like the rest of the report's text, whatever language the system is set
    // to.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, u"MMMM d, yyyy"_s);
}

QString signedValueText(std::optional<double> value, int decimals, const QString& suffix)
{
    const std::optional<double> finite = finiteOrAbsent(value);
    if (!finite) {
        // Returned without the suffix, so that no unit follows a missing value and the tile is
        // recognised as empty.
        return kEnDash;
    }
    const QString magnitude = formatFixed(std::fabs(*finite), decimals);
    // The sign is put on separately as a true minus character, so -8.5 with one decimal becomes
    // −8.5 LUFS. Positive values carry no sign.
    return (*finite < 0 ? u"\u2212"_s : QString()) + magnitude + suffix;
}

QString bandDeviationText(std::optional<double> low, std::optional<double> mid,
                          std::optional<double> high)
{
    // Only when all three bands are absent is there a single text for them; otherwise each missing
    // band becomes a dash in its own place, keeping the order low, mid, high.
    if (!low && !mid && !high) {
        return kNoData;
    }
    QStringList parts;
    for (const std::optional<double>& value : {low, mid, high}) {
        const std::optional<double> finite = finiteOrAbsent(value);
        if (!finite) {
            parts.append(kEnDash);
            continue;
        }
        QString text = formatFixed(*finite, 1);
        // The sign is read from the formatted text, so it agrees with the digits shown. Zero
        // without a minus gets a plus, and hyphens then become true minus characters.
        if (!text.startsWith(u'-')) {
            text.prepend(u'+');
        }
        parts.append(text.replace(u'-', u'\u2212'));
    }
    return parts.join(u" / "_s);
}

QString truncatedText(const QString& text, const QFontMetricsF& metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // Grapheme boundaries, so a shortened name never splits a character.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0 and returns -1 past the end, which stops the loop. `ends` then holds
    // the end position of each grapheme in ascending order.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        ends.push_back(at);
    }
    const QString ellipsis = u"…"_s;
    const auto prefix = [&](size_t count) {
        return count == 0 ? ellipsis : text.left(ends[count - 1]) + ellipsis;
    };
    size_t lo = 0;
    size_t hi = ends.size();
    while (lo < hi) {
        // Searches for the longest prefix that fits together with the ellipsis. Rounding the
        // middle up is essential: with lo = 5 and hi = 6, rounding down would try 5 again forever.
        // If not even one character fits, lo stays 0 and the ellipsis alone is returned, even
        // where that is wider than `width`.
        const size_t mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(prefix(mid)) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return prefix(lo);
}

Result<void> writeStatsReport(QIODevice& device, const StatsSnapshot& snapshot, const QDate& exportedOn,
                              const QImage& icon)
{
    QPdfWriter pdf(&device);
    // At 72 dots per inch one device unit is one point, which the layout's constants assume.
    // Resolution and page layout must be set before the counting pass, because that pass already
    // measures text with this device.
    pdf.setResolution(72);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                  QPageLayout::Point));
    pdf.setTitle(u"QUELTO Library Statistics"_s);
    pdf.setCreator(u"QUELTO"_s);

    ReportWriter writer(snapshot, exportedOn, icon, pdf);
    // The counting pass: nothing is drawn, and the page number it ends on is the total for the
    // real pass.
    writer.render(nullptr, 1);
    const int pageTotal = std::max(writer.pageNumber(), 1);
    QPainter painter;
    if (!painter.begin(&pdf)) {
        return fail(reportError(u"The report could not be started."_s));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    writer.render(&painter, pageTotal);
    // Ending the painter completes the PDF, so the document is not whole until this succeeds. Its
    // result is checked for that reason.
    if (!painter.end()) {
        return fail(reportError(u"The report could not be finished."_s));
    }
    return {};
}

Result<void> writeStatsReportFile(const QString& path, const StatsSnapshot& snapshot, const QDate& exportedOn,
                                  const QImage& icon)
{
    // Writes to a temporary file that takes the place of `path` only on commit, so an earlier
    // report there survives a failed export.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(reportError(file.errorString()));
    }
    if (const Result<void> written = writeStatsReport(file, snapshot, exportedOn, icon); !written) {
        file.cancelWriting();
        return written;
    }
    // Errors from writing to the disk may show only here, so the export counts as done only after
    // a successful commit.
    if (!file.commit()) {
        return fail(reportError(file.errorString()));
    }
    return {};
}

}  // namespace quelto::stats
