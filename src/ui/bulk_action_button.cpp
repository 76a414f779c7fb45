/*
 * Paints a card-like button whose look and response hang on a flag of its own rather than on Qt's
 * enabled state. A click passes the flag check in the constructor's handler, then runs the stored
 * action and then emits triggered. Changing the flag only repaints, while a new title also asks
 * the layout for a new size.
 */
#include "ui/bulk_action_button.h"

#include <QPainter>

#include "ui/painting.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

constexpr int kPaddingVertical = 12;
constexpr int kPaddingHorizontal = 16;
constexpr qreal kCornerRadius = 8;

}  // namespace

BulkActionButton::BulkActionButton(const QString& title, bool actionEnabled,
                                   std::function<void()> action, QWidget* parent)
    : PaintedButton(parent), m_actionEnabled(actionEnabled), m_action(std::move(action))
{
    setText(title);
    setFont(theme::font13());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Qt still sees an enabled button and emits clicked, so this check is what stops the
        // action while the flag is off.
        if (!m_actionEnabled) {
            return;
        }
        if (m_action) {
            m_action();
        }
        Q_EMIT triggered();
    });
}

void BulkActionButton::setTitle(const QString& title)
{
    if (title != text()) {
        setText(title);
        setAccessibleName(title);
        updateGeometry();
        update();
    }
}

void BulkActionButton::setActionEnabled(bool enabled)
{
    if (enabled != m_actionEnabled) {
        m_actionEnabled = enabled;
        update();
    }
}

// A title 100 wide gives 100 + 2 * 16 = 132.
QSize BulkActionButton::sizeHint() const
{
    // The title's width rounded up, so that a button given its hint shows it whole.
    return {painting::textWidth(font(), text()) + 2 * kPaddingHorizontal,
            QFontMetrics(font()).height() + 2 * kPaddingVertical};
}

QSize BulkActionButton::minimumSizeHint() const
{
    // Just the side paddings, 32, so a narrow layout can squeeze the button; paintEvent then cuts
    // the title with an ellipsis.
    return {2 * kPaddingHorizontal, sizeHint().height()};
}

void BulkActionButton::paintEvent(QPaintEvent*)
{
    const SchemePtr scheme = schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    painting::roundedBox(painter, rect(), kCornerRadius, scheme->bgSurface2, scheme->borderDefault);
    if (showsFocusRing()) {
        // A 2-pixel pen reaches one pixel to each side of its path, so the inset of 1 keeps the
        // ring inside the widget.
        painter.setPen(QPen(scheme->accent, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
    }
    painter.setFont(font());
    painter.setPen(scheme->accent);
    const QRect text = rect().adjusted(kPaddingHorizontal, kPaddingVertical, -kPaddingHorizontal,
                                       -kPaddingVertical);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(this->text(), Qt::ElideRight, text.width()));
}

}  // namespace quelto::ui
