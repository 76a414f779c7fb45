#include "ui/application_look.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include "ui/symbols.h"
#include "ui/theme.h"

namespace quelto::ui {

namespace {

class ApplicationStyle final : public QProxyStyle {
public:
    ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_Scrollable) {
            // A menu taller than the screen (thousands of artists in a filter) scrolls in one
            // column instead of spreading into columns across the screen.
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QStyle* createApplicationStyle() { return new ApplicationStyle; }

void setUpApplicationLook()
{
    QApplication::setStyle(createApplicationStyle());
    QApplication::setFont(theme::fontBody());
    symbols::loadFont();
}

}  // namespace quelto::ui
