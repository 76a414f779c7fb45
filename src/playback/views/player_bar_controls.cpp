/*
 * Paints the small controls of the player bar by hand: band, channel and icon toggles, transport
 * and play buttons, figure chips, time texts and the thin lines between blocks. None of them knows
 * the player; the owner pushes texts, symbols and states through setters, which return early or
 * skip the write when nothing changed. Each paint asks for the colour scheme again, so no colour
 * is stored in a widget. Toggles share one base that picks the colours and draws the box, and the
 * subclass then puts its label or symbol on top.
 */
#include "playback/views/player_bar_controls.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/accessibility.h"
#include "ui/painting.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/text_styles.h"

namespace quelto::playback {

namespace {

constexpr qreal kToggleRadius = 4;
constexpr qreal kPillFont = 8;
// Lowest shrink factor for a pill label: 8 px text goes down to 6.4 px and no further.
constexpr qreal kPillMinimumScale = 0.8;
constexpr qreal kIconFont = 11;
constexpr int kChipPadX = 6;
constexpr int kChipPadY = 2;
constexpr int kChipSpacing = 4;
// Serves twice in the divider: the space on both sides of the line and the gap above and below it.
constexpr int kDividerPad = 16;

QFont pillFont(qreal size) { return ui::theme::monospacedFont(size, QFont::DemiBold); }
// Built on the first call and kept for the whole run. A namespace-level QFont would be constructed
// before the application object exists.
const QFont& chipValueFont()
{
    static const QFont font = ui::theme::monospacedFont(10, QFont::DemiBold);
    return font;
}
const QFont& chipUnitFont()
{
    static const QFont font = ui::theme::monospacedFont(9);
    return font;
}

// A rounded box whose 0.5 px stroke lies inside the rectangle.
QPainterPath roundedBox(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The inset is half the pen width, because a stroke is centred on its path.
    path.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    return path;
}

}  // namespace

// --- toggles ---

BarToggle::BarToggle(QWidget* parent) : ui::PaintedButton(parent)
{
    setCheckable(true);
}

// The comparisons keep repeated refreshes with the same texts from sending change events. The
// parameter hides the getter of the same name, hence the this-> below.
void BarToggle::setTexts(const QString& help, const QString& accessibleName)
{
    if (toolTip() != help) {
        setToolTip(help);
    }
    if (this->accessibleName() != accessibleName) {
        setAccessibleName(accessibleName);
    }
}

void BarToggle::changeEvent(QEvent* event)
{
    ui::PaintedButton::changeEvent(event);
    // The unchecked text colour depends on the enabled state, so a switch has to repaint.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

// Checked is tested first, so a checked toggle has the same colours whether it is enabled or not.
// The values are fill, border and text, in that order.
BarToggle::Look BarToggle::look() const
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    if (isChecked()) {
        return {scheme->accent, scheme->accent, scheme->textOnAccent};
    }
    return {scheme->bgSurface2, scheme->borderDefault,
            isEnabled() ? scheme->textSecondary : scheme->textTertiary};
}

void BarToggle::paintBox(QPainter& painter, const Look& look) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath box = roundedBox(QRectF(rect()), kToggleRadius);
    painter.fillPath(box, look.fill);
    painter.strokePath(box, QPen(look.border, 0.5));
    // Drawn last on the same path, so the wider ring covers the border.
    if (showsFocusRing()) {
        painter.strokePath(box, QPen(ui::schemeFor(this)->accent, 1.5));
    }
}

PillToggle::PillToggle(QWidget* parent) : BarToggle(parent) { setFixedSize(kSize); }

// The label is kept as the button's own text, which both the measuring and the painting read.
void PillToggle::setLabel(const QString& label)
{
    if (text() != label) {
        setText(label);
    }
}

// Shrinks the font in proportion when the label is wider than the pill less 2 px a side. With 36
// px available, a label measuring 40 gets 8 * 36 / 40 = 7.2 px; one measuring 60 would get 4.8 and
// is held at 6.4.
qreal PillToggle::labelPixelSize() const
{
    const qreal available = kSize.width() - 4;
    const int needed = ui::painting::textWidth(pillFont(kPillFont), text());
    if (needed <= available) {
        return kPillFont;
    }
    return std::max(kPillFont * kPillMinimumScale, kPillFont * available / needed);
}

void PillToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Look colors = look();
    paintBox(painter, colors);
    painter.setFont(pillFont(labelPixelSize()));
    painter.setPen(colors.text);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

IconToggle::IconToggle(QWidget* parent) : BarToggle(parent) { setFixedSize(kSize); }

void IconToggle::setSymbol(const QString& symbol)
{
    if (symbol != m_symbol) {
        m_symbol = symbol;
        update();
    }
}

void IconToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Look colors = look();
    paintBox(painter, colors);
    ui::symbols::draw(painter, QRectF(rect()), m_symbol, colors.text,
                      ui::symbols::pixelSizeFor(ui::theme::systemFont(kIconFont, QFont::DemiBold)));
}

// --- transport ---

TransportButton::TransportButton(const QString& symbol, const QString& accessibleName,
                                 QWidget* parent)
    : ui::PaintedButton(parent), m_symbol(symbol)
{
    setAccessibleName(accessibleName);
    setFixedSize(sizeHint());
}

void TransportButton::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    // Disabled fades the whole symbol instead of choosing another colour, as the toggles do.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    ui::symbols::draw(painter, QRectF(rect()), m_symbol, scheme->textSecondary,
                      ui::symbols::pixelSizeFor(ui::theme::fontBody()));
}

PlayButton::PlayButton(QWidget* parent) : ui::PaintedButton(parent)
{
    setFixedSize(kRing, kRing);
}

void PlayButton::setLook(const QString& symbol, bool accent)
{
    if (symbol == m_symbol && accent == m_accent) {
        return;
    }
    m_symbol = symbol;
    m_accent = accent;
    update();
}

void PlayButton::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    const QColor color = m_accent ? scheme->accent : scheme->borderDefault;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The floating-point rectangle gives the true middle: for a side of 40 that is 20, where the
    // integer QRect::center() would give 19.
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, kDisc / 2.0, kDisc / 2.0);
    painter.setBrush(Qt::NoBrush);
    // Keyboard focus is shown by the ring going from half to full opacity; its width stays the
    // same.
    painter.setPen(QPen(ui::theme::withOpacity(color, showsFocusRing() ? 1.0 : 0.5), 1));
    // The radius is half a pixel short of the widget's edge, so the outer side of the 1 px stroke
    // just touches it.
    painter.drawEllipse(centre, (kRing - 1) / 2.0, (kRing - 1) / 2.0);
    const QRectF disc(centre.x() - kDisc / 2.0, centre.y() - kDisc / 2.0, kDisc, kDisc);
    ui::symbols::draw(painter, disc, m_symbol, scheme->textOnAccent,
                      ui::symbols::pixelSizeFor(ui::theme::font14Semibold()));
}

// --- figures ---

ReadoutChip::ReadoutChip(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The new texts must be stored before the size is set, since sizeHint() measures the members. The
// explicit update() covers a new text that needs the same size as the old one.
void ReadoutChip::setTexts(const QString& value, const QString& unit)
{
    if (value == m_value && unit == m_unit) {
        return;
    }
    m_value = value;
    m_unit = unit;
    // Read out as one phrase, for example "128 BPM" for value 128 and unit BPM.
    setAccessibleName(unit.isEmpty() ? value : value + u' ' + unit);
    setFixedSize(sizeHint());
    update();
}

// A 30 px value with a 20 px unit gives 30 + 4 + 20 + 2 * 6 = 66 px; without a unit the gap goes
// too. The height comes from the value's font alone, the larger of the two.
QSize ReadoutChip::sizeHint() const
{
    int width = ui::painting::textWidth(chipValueFont(), m_value);
    if (!m_unit.isEmpty()) {
        width += kChipSpacing + ui::painting::textWidth(chipUnitFont(), m_unit);
    }
    const int height = QFontMetrics(chipValueFont()).height();
    return {width + 2 * kChipPadX, height + 2 * kChipPadY};
}

void ReadoutChip::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath box = roundedBox(QRectF(rect()), 4);
    painter.fillPath(box, scheme->bgSurface2);
    painter.strokePath(box, QPen(scheme->borderDefault, 0.5));
    const QRect inner = rect().adjusted(kChipPadX, 0, -kChipPadX, 0);
    // Measured the same way as in sizeHint(), so the parts fill the chip exactly: in the 66 px
    // example the unit starts at 6 + 30 + 4 = 40 and ends 6 px before the right edge.
    const int valueWidth = ui::painting::textWidth(chipValueFont(), m_value);
    painter.setFont(chipValueFont());
    painter.setPen(scheme->textPrimary);
    painter.drawText(QRect(inner.left(), inner.top(), valueWidth, inner.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_value);
    if (!m_unit.isEmpty()) {
        painter.setFont(chipUnitFont());
        painter.setPen(scheme->textSecondary);
        painter.drawText(inner.adjusted(valueWidth + kChipSpacing, 0, 0, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, m_unit);
    }
}

BarText::BarText(const QFont& font, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_font(font), m_alignment(alignment)
{
}

// Only repaints and never asks for a new size, so a changing text does not make the bar lay itself
// out again.
void BarText::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    update();
}

void BarText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(ui::schemeFor(this)->textTertiary);
    painter.drawText(rect(), m_alignment | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

BarDivider::BarDivider(QWidget* parent) : QWidget(parent)
{
    // One pixel of line plus 16 on each side, 33 px in all. The height is left to the layout.
    setFixedWidth(1 + 2 * kDividerPad);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Pure decoration, so screen readers should not stop at it.
    ui::hideFromAccessibility(this);
}

void BarDivider::paintEvent(QPaintEvent*)
{
    // The temporary painter lives until the end of the statement, which also ends the painting. In
    // a divider 104 px high the line runs from 16 down for 72 px.
    QPainter(this).fillRect(QRect(kDividerPad, kDividerPad, 1, height() - 2 * kDividerPad),
                            ui::schemeFor(this)->borderDefault);
}

// A horizontal line of fixed length. It has no padding of its own, so the fill covers the whole
// widget.
BarSeparator::BarSeparator(int length, QWidget* parent) : QWidget(parent)
{
    setFixedSize(length, 1);
    ui::hideFromAccessibility(this);
}

void BarSeparator::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ui::schemeFor(this)->borderDefault);
}

}  // namespace quelto::playback
