/*
 * Lays out and paints a capsule from one set of paddings: sizeHint adds up the widths, resizeEvent
 * puts the remove button at the right end, and paintEvent fills the room before it with the symbol
 * and the label. The three must agree, because the button is a child widget that paints itself
 * while the pill draws the label directly. Each takes its measures from labelFont, directly or
 * through symbolSize, so a change to that font reaches all of them.
 */
#include "ui/active_filter_pill.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/text_elide.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

constexpr int kPaddingH = 8;
constexpr int kPaddingV = 3;
constexpr int kGap = 4;

// The remove button: the filled cross in the accent colour.
class PillRemoveButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = schemeFor(this)->accent;
        symbols::draw(p, QRectF(rect()), u"xmark.circle.fill", accent, height() * 0.85);
    }
};

}  // namespace

ActiveFilterPill::ActiveFilterPill(const std::optional<QString>& icon, const QString& label,
                                   std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_label(label), m_onRemove(std::move(onRemove))
{
    m_remove = new PillRemoveButton(this);
    m_remove->setAutoRaise(true);
    // Tab reaches the button, but a mouse click does not move the keyboard focus to it.
    m_remove->setFocusPolicy(Qt::TabFocus);
    m_remove->setAccessibleName(QStringLiteral("Remove %1").arg(label));
    addPointingHandCursor(m_remove);
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_onRemove) {
            // The action may destroy this pill.
            const std::function<void()> action = m_onRemove;
            // The copy keeps the callable alive while it runs, even if the pill and m_onRemove are
            // gone; nothing after this call may use a member.
            action();
        }
    });
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLabel();
}

void ActiveFilterPill::followLabel()
{
    setToolTip(boundName(labelFont(), m_label).toolTip);
}

void ActiveFilterPill::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Whether the label is cut depends on the font as well as the text, so the tooltip is
        // worked out again.
        followLabel();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

QFont ActiveFilterPill::labelFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

int ActiveFilterPill::symbolSize() const
{
    return static_cast<int>(std::ceil(symbols::pixelSizeFor(labelFont())));
}

QSize ActiveFilterPill::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const int symbol = symbolSize();
    // The text's room is its width as elidedText measures it, up to the bound of a name.
    const int text = std::min(painting::textWidth(labelFont(), m_label), int(kNameWidth));
    // With a text 60 wide and a symbol of 12 this gives 16 + 60 + 4 + 12 = 92, or 108 with an
    // icon.
    int width = kPaddingH * 2 + text + kGap + symbol;
    if (m_icon) {
        width += symbol + kGap;
    }
    const int height = std::max(fm.height(), symbol) + kPaddingV * 2;
    return {width, height};
}

void ActiveFilterPill::resizeEvent(QResizeEvent*)
{
    const int symbol = symbolSize();
    m_remove->setGeometry(width() - kPaddingH - symbol, (height() - symbol) / 2, symbol, symbol);
}

void ActiveFilterPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = schemeFor(this)->accent;
    // Half a pixel in on each side puts the 1-pixel outline on pixel centres, so it stays sharp
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QColor fill = accent;
    fill.setAlphaF(0.1F);
    QColor outline = accent;
    outline.setAlphaF(0.3F);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    const int symbol = symbolSize();
    int x = kPaddingH;
    if (m_icon) {
        symbols::draw(p, QRectF(x, (height() - symbol) / 2.0, symbol, symbol), *m_icon, accent,
                      symbol * 0.85);
        x += symbol + kGap;
    }
    p.setFont(labelFont());
    p.setPen(accent);
    // Mirrors sizeHint: at the hinted width of 92, textRight is 68 and the text from x = 8 gets
    // its full 60 pixels.
    const int textRight = width() - kPaddingH - symbol - kGap;
    p.drawText(QRect(x, 0, textRight - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               elidedText(labelFont(), m_label, textRight - x));
}

}  // namespace quelto::ui
