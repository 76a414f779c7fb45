/*
 * A text-only button that takes its size from its title and draws nothing but that title, with no
 * separate look for hover, press or focus.
 */
#include "ui/clear_all_button.h"

#include <QPainter>

#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {
constexpr int kHeight = 24;
}  // namespace

ClearAllButton::ClearAllButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(theme::font11());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addPointingHandCursor(this);
}

QSize ClearAllButton::sizeHint() const
{
    // The text is painted centred, so the extra 8 leaves 4 pixels on each side.
    return {painting::textWidth(font(), text()) + 8, kHeight};
}

void ClearAllButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(schemeFor(this)->textTertiary);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace quelto::ui
