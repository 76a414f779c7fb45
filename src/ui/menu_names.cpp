#include "ui/menu_names.h"

#include <QAction>
#include <QFont>
#include <QTextDocument>

#include "ui/filter_submenu.h"
#include "ui/text_elide.h"

namespace quelto::ui {

void setMenuEntryName(QAction* action, const QFont& font, const QString& name,
                      const QString& suffix, const QString& toolTip)
{
    const QString shown = elidedText(font, name, kMenuNameWidth);
    action->setText(menuSafeText(shown + suffix));
    if (shown == name) {
        action->setToolTip(toolTip);
        return;
    }
    // The name is outside text: never read as markup. As rich text the tooltip also wraps a
    // long name instead of running across the screen.
    const QString whole = toolTip.isEmpty() ? name : name + u'\n' + toolTip;
    action->setToolTip(Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal));
}

}  // namespace quelto::ui
