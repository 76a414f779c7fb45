#include "app/views/header_buttons.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::app {

namespace {

constexpr int kVerticalPadding = 8;
constexpr int kSelectedHorizontalPadding = 16;
constexpr int kHorizontalPadding = 14;
constexpr double kCornerRadius = 6;

QFont tabFont(bool selected)
{
    return selected ? ui::theme::font13Semibold() : ui::theme::font13();
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    ui::painting::roundedBox(painter, rect, kCornerRadius, color, std::nullopt);
}

}  // namespace

TabButton::TabButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    ui::addPointingHandCursor(this);
    // Plain buttons worked with the mouse: taking focus would leave a ring on a tab that is not
    // the selected one once a window closes or a click lands elsewhere.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabButton::setSelected(bool selected)
{
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    updateGeometry();
    update();
}

QSize TabButton::sizeHint() const
{
    // Sized for the wider of the two paddings and the semibold face, so that selecting a tab
    // never moves the tabs beside it.
    const QFontMetrics metrics(tabFont(true));
    return {metrics.horizontalAdvance(text()) + 2 * kSelectedHorizontalPadding,
            metrics.height() + 2 * kVerticalPadding};
}

void TabButton::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pointing hand is all the hover feedback: no fill follows the pointer or a press.
    if (m_selected) {
        fillRoundedRect(painter, QRectF(rect()), scheme->accent);
    }
    painter.setFont(tabFont(m_selected));
    painter.setPen(m_selected ? scheme->textOnAccent : scheme->textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SymbolButton::SymbolButton(const QString& symbol, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), m_glyph(ui::symbols::glyph(symbol))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    ui::addPointingHandCursor(this);
    // As the tabs beside it: worked with the mouse, never holding focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbolColor(const QColor& color)
{
    m_color = color;
    update();
}

void SymbolButton::setPulsing(bool pulsing)
{
    if (pulsing == isPulsing()) {
        return;
    }
    if (!pulsing) {
        delete m_pulse;
        m_pulse = nullptr;
        m_opacity = 1.0;
        update();
        return;
    }
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(3000);
    m_pulse->setKeyValueAt(0.0, 0.55);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setKeyValueAt(1.0, 0.55);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    m_pulse->start();
}

bool SymbolButton::isPulsing() const { return m_pulse != nullptr; }

void SymbolButton::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setFont(ui::symbols::font(14));
    painter.setPen(m_color.isValid() ? m_color : scheme->textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, m_glyph);
}

}  // namespace quelto::app
