#include "ui/application_look.h"

#include <QApplication>

#include "ui/menu_mark_style.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/ui_face.h"

namespace quelto::ui {

namespace {

class ApplicationStyle final : public MenuMarkStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_Scrollable) {
            // A menu taller than the screen (thousands of artists in a filter) scrolls in one
            // column instead of spreading into columns across the screen.
            return 1;
        }
        return MenuMarkStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QStyle* createApplicationStyle() { return new ApplicationStyle; }

void setUpApplicationLook()
{
    QApplication::setStyle(createApplicationStyle());
    loadUiFace();
    QApplication::setFont(theme::fontBody());
    symbols::loadFont();
}

}  // namespace quelto::ui
