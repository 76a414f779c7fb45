/*
 * Draws a menu button by hand as a row of chart symbol, title and chevron inside a rounded box.
 * One measuring helper feeds the size hint, the room left for the title and the painting, so the
 * three agree as long as they use the same fonts and gaps. A new title changes the size hint and
 * so asks for a new layout; when the layout gives less width than hinted, only the title shrinks.
 */
#include "inspector/views/curve_picker_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/painting.h"
#include "ui/text_elide.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::inspector {

namespace {

const QString kChartSymbol = QStringLiteral("chart.xyaxis.line");
const QString kChevronSymbol = QStringLiteral("chevron.down");

QFont chartSymbolFont()
{
    QFont font = ui::symbols::font(13);
    font.setWeight(QFont::Medium);
    return font;
}

QFont chevronFont()
{
    QFont font = ui::symbols::font(9);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Widths of the three pieces in pixels, and the height of the tallest of their fonts.
struct Parts {
    int symbol = 0;
    int title = 0;
    int chevron = 0;
    int height = 0;
};

Parts measure(const QString& title)
{
    const QFontMetrics symbol(chartSymbolFont());
    const QFontMetrics text(ui::theme::font12());  // the line height
    const QFontMetrics chevron(chevronFont());
    return {symbol.horizontalAdvance(ui::symbols::glyph(kChartSymbol)),
            ui::painting::textWidth(ui::theme::font12(), title),
            chevron.horizontalAdvance(ui::symbols::glyph(kChevronSymbol)),
            std::max({symbol.height(), text.height(), chevron.height()})};
}

}  // namespace

CurvePickerButton::CurvePickerButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFont(ui::theme::font12());
    setAttribute(Qt::WA_Hover);
}

void CurvePickerButton::setTitle(const QString& title)
{
    m_title = title;
    QString escaped = title;
    // A single ampersand would be taken as a shortcut marker, so "A & B" is set as "A && B".
    // m_title keeps the unescaped form, which is the one measured and painted.
    setText(escaped.replace(u'&', QStringLiteral("&&")));  // what assistive technology reads
    updateGeometry();
    update();
}

QSize CurvePickerButton::sizeHint() const
{
    const Parts parts = measure(m_title);
    // Padding and gaps add up to 12 + 14 + 2 + 2 + 12 = 42. With a symbol of 15, a title of 60 and
    // a chevron of 9 the hint is 126 wide, and titleSpace() at that width gives back exactly 60.
    return {kPaddingH + parts.symbol + kSymbolGap + kSpacing + parts.title + kSpacing + parts.chevron + kPaddingH,
            kPaddingV + parts.height + kPaddingV};
}

double CurvePickerButton::titleSpace() const
{
    const Parts parts = measure(m_title);
    // Clamped at zero, since a very narrow button would otherwise give a negative width.
    return std::max(0.0, double(width() - kPaddingH - parts.symbol - kSymbolGap - kSpacing -
                                kSpacing - parts.chevron - kPaddingH));
}

QString CurvePickerButton::shownTitle() const
{
    return ui::elidedText(ui::theme::font12(), m_title, titleSpace());
}

// The base class isn't called, so neither QToolButton's own frame nor the escaped text is drawn
// underneath.
void CurvePickerButton::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline exactly on the outermost pixels instead of
    // half outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, scheme->bgSurface);
    painter.setPen(QPen(scheme->borderStrong, 1));
    painter.drawPath(shape);

    const Parts parts = measure(m_title);
    const QRectF line(0, kPaddingV, width(), height() - 2 * kPaddingV);
    double x = kPaddingH;
    painter.setFont(chartSymbolFont());
    painter.setPen(scheme->textSecondary);
    painter.drawText(QRectF(x, line.top(), parts.symbol, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::symbols::glyph(kChartSymbol));
    x += parts.symbol + kSymbolGap + kSpacing;
    painter.setFont(ui::theme::font12());
    painter.setPen(scheme->textPrimary);
    // The title takes all the free room, not just its own width, which keeps the chevron at the
    // right edge: at width 150 a chevron of 9 starts at 150 - 12 - 9 = 129.
    const double titleWidth = titleSpace();
    painter.drawText(QRectF(x, line.top(), titleWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownTitle());
    x += titleWidth + kSpacing;
    painter.setFont(chevronFont());
    painter.setPen(scheme->textTertiary);
    painter.drawText(QRectF(x, line.top(), parts.chevron, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::symbols::glyph(kChevronSymbol));
}

}  // namespace quelto::inspector
