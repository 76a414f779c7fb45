/*
 * Fits names into menu actions and combo box entries; both go through entryText, which pairs the
 * shown text with its tooltip.
 */
#include "ui/menu_names.h"

#include <QAction>
#include <QComboBox>
#include <QFont>

#include "ui/filter_submenu.h"
#include "ui/text_elide.h"
#include "ui/tool_tip_text.h"

namespace quelto::ui {

namespace {

struct EntryText {
    QString shown;
    QString toolTip;
};

EntryText entryText(const QFont& font, const QString& name, const QString& toolTip)
{
    BoundName bound = boundName(font, name);
    if (!bound.isCut()) {
        return {std::move(bound.shown), toolTip};
    }
    return {std::move(bound.shown),
            toolTip.isEmpty() ? bound.toolTip : plainToolTip(name + u'\n' + toolTip)};
}

}  // namespace

void setMenuEntryName(QAction* action, const QFont& font, const QString& name,
                      const QString& suffix, const QString& toolTip)
{
    const EntryText entry = entryText(font, name, toolTip);
    // The suffix joins after the cut, so a long name never shortens it, and menuSafeText runs last
    // to cover both.
    action->setText(menuSafeText(entry.shown + suffix));
    action->setToolTip(entry.toolTip);
}

void addPickerEntry(QComboBox* picker, const QString& name, const QVariant& data)
{
    const EntryText entry = entryText(picker->font(), name, {});
    picker->addItem(entry.shown, data);
    if (!entry.toolTip.isEmpty()) {
        // Has to follow addItem: the new entry is then the last one, at count() - 1.
        picker->setItemData(picker->count() - 1, entry.toolTip, Qt::ToolTipRole);
    }
}

}  // namespace quelto::ui
