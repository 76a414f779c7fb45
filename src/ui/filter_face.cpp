/*
 * Measures and draws the face of a filter control in the theme's fonts. sizeFor() and paint() add
 * up the same paddings, gaps and extents, and both measure the text with textRoom(), so a
 * rectangle of the measured size holds the whole arrangement: a change to one needs the same
 * change in the other. Nothing is kept between calls.
 */
#include "ui/filter_face.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/painting.h"
#include "ui/symbols.h"
#include "ui/text_elide.h"

namespace quelto::ui::filter_face {

namespace {

constexpr int kSpacing = 6;
constexpr int kPadV = 8;
constexpr int kPadH = 12;
constexpr qreal kRadius = 8;
const QString kChevron = QStringLiteral("chevron.down");

int symbolExtent()
{
    return qRound(symbols::pixelSizeFor(theme::font12()));
}

int chevronExtent()
{
    return qRound(symbols::pixelSizeFor(theme::font9Semibold()));
}

// The room the text takes on the face: its own width, up to the bound of a name.
int textRoom(const QString& text)
{
    return std::min(painting::textWidth(theme::font12(), text), int(kNameWidth));
}

}  // namespace

Colors colors(const theme::Scheme& s, bool active)
{
    // Only the symbol, text and border colours depend on `active`; the chevron and the fill stay
    // the same.
    return Colors{active ? s.accent : s.textTertiary, active ? s.textPrimary : s.textSecondary,
                  s.textTertiary, s.bgSurface, active ? s.borderStrong : s.borderDefault};
}

QSize sizeFor(const QString& symbol, const QString& text)
{
    const QFontMetrics fm(theme::font12());
    const int symbolWidth = symbol.isEmpty() ? 0 : symbolExtent() + kSpacing;
    const int width = kPadH + symbolWidth + textRoom(text) + kSpacing + chevronExtent() + kPadH;
    // The symbol's extent counts even when there is none, so faces with and without a symbol are
    // equally high.
    const int height = std::max({fm.height(), symbolExtent(), chevronExtent()}) + 2 * kPadV;
    return {width, height};
}

QString toolTipFor(const QString& text)
{
    return boundName(theme::font12(), text).toolTip;
}

void paint(QPainter& painter, const QRect& rect, const theme::Scheme& scheme,
           const QString& symbol, const QString& text, bool active)
{
    const Colors c = colors(scheme, active);
    painting::roundedBox(painter, rect, kRadius, c.fill, c.border);

    const QRect content = rect.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    int x = content.left();
    const int centreY = content.center().y();
    if (!symbol.isEmpty()) {
        const int e = symbolExtent();
        // center() is a whole pixel: in 17 rows counted from 0 it gives 8, and the added half
        // reaches the true middle, 8.5.
        symbols::draw(painter, QRectF(x, centreY - e / 2.0 + 0.5, e, e), symbol, c.symbol, e);
        x += e + kSpacing;
    }
    const int chevron = chevronExtent();
    // right() is the last pixel inside, hence the + 1. At the width from sizeFor() this leaves
    // exactly textRoom(); in a narrower rectangle the text gives way, down to 0.
    const int textWidth = std::max(0, content.right() + 1 - chevron - kSpacing - x);
    painter.save();
    painter.setFont(theme::font12());
    painter.setPen(c.text);
    // Cut by the measure sizeFor() gives its room with: a text given its width is never cut.
    painter.drawText(QRect(x, content.top(), textWidth, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     elidedText(theme::font12(), text, textWidth));
    painter.restore();
    // The chevron follows the text instead of the right edge, so a wider rectangle has its spare
    // room after the chevron.
    const int chevronX = std::min(x + textRoom(text), x + textWidth) + kSpacing;
    symbols::draw(painter, QRectF(chevronX, centreY - chevron / 2.0 + 0.5, chevron, chevron),
                  kChevron, c.chevron, chevron);
}

}  // namespace quelto::ui::filter_face
