#include "ui/application_look.h"

#include <QApplication>

#include "ui/menu_mark_style.h"
#include "ui/symbols.h"
#include "ui/theme.h"

namespace quelto::ui {

void setUpApplicationLook()
{
    QApplication::setStyle(new MenuMarkStyle());
    QApplication::setFont(theme::fontBody());
    symbols::loadFont();
}

}  // namespace quelto::ui
