/*
 * Builds the title button of a collapsible group and swaps its arrow between the two states; the
 * arrow is the one sign of the state, as the button keeps no flag.
 */
#include "ui/views/disclosure.h"

#include <QToolButton>

#include "ui/pointing_hand_cursor.h"

namespace quelto::ui {

QToolButton* makeDisclosureButton(const QString& title, const QFont& font, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setFont(font);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(8, 8));
    setDisclosed(button, false);
    addPointingHandCursor(button);
    return button;
}

void setDisclosed(QToolButton* button, bool expanded)
{
    button->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

}  // namespace quelto::ui
