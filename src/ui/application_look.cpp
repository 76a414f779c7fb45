#include "ui/application_look.h"

#include <QApplication>
#include <QStyleFactory>

#include "ui/symbols.h"
#include "ui/theme.h"

namespace quelto::ui {

void setUpApplicationLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(theme::fontBody());
    symbols::loadFont();
}

}  // namespace quelto::ui
