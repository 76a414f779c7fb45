#include "ui/filter_dropdown.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "ui/filter_face.h"
#include "ui/filter_submenu.h"
#include "ui/menu_list.h"
#include "ui/menu_names.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

FilterDropdownBase::FilterDropdownBase(const QString& title, const QString& icon, QWidget* parent)
    : QToolButton(parent), m_menu(new QMenu(this)), m_title(title), m_icon(icon)
{
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    addPointingHandCursor(this);
    connectMenu(m_menu);
}

void FilterDropdownBase::connectMenu(QMenu* menu)
{
    menu->setToolTipsVisible(true);  // the whole name of a cut entry
    connect(menu, &QMenu::aboutToShow, this, &FilterDropdownBase::rebuildMenu);
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // Once the menu has finished closing (the button still holds it while it hides).
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_replaceWhenClosed && !m_menu->isVisible()) {
                    replaceMenu();
                }
            },
            Qt::QueuedConnection);
    });
}

void FilterDropdownBase::setOptionValues(const QVariantList& options, DisplayName displayName)
{
    QStringList names;
    names.reserve(options.size());
    for (const QVariant& option : options) {
        names.append(displayName ? displayName(option) : option.toString());
    }
    m_displayName = std::move(displayName);
    if (options == m_options && names == m_names) {
        // The same entries: the menu keeps them, and the sizes it measured for their texts.
        selectionChangedInternally();
        return;
    }
    m_options = options;
    m_names = std::move(names);
    m_entriesCurrent = false;
    if (m_menu->isVisible()) {
        // The user is choosing: the menu stays as it is and is made afresh once it closes.
        m_replaceWhenClosed = true;
    } else {
        replaceMenu();
    }
    selectionChangedInternally();
}

void FilterDropdownBase::replaceMenu()
{
    m_replaceWhenClosed = false;
    if (!m_menu->actions().isEmpty()) {
        // Emptying a menu costs time in the square of its entries, dropping it all at once
        // does not.
        QMenu* fresh = new QMenu(this);
        connectMenu(fresh);
        setMenu(fresh);
        m_menu->hide();
        m_menu->deleteLater();
        m_menu = fresh;
        m_list = nullptr;
    }
    // Plain entries are added when the menu opens; a list is made now, so that its texts are
    // measured before then.
    if (needsList()) {
        fillList();
    }
}

int FilterDropdownBase::menuRoom() const
{
    const QScreen* screen = this->screen();
    const int available = screen != nullptr ? screen->availableGeometry().height() : 600;
    return available - 2 * (style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, m_menu) +
                            style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, m_menu));
}

bool FilterDropdownBase::needsList() const
{
    const qint64 entries = m_options.size() + 1;
    const qint64 plainHeight = entries * MenuList::entryHeight(m_menu) +
                               (entries > 1 ? MenuList::dividerHeight(m_menu) : 0);
    return plainHeight > menuRoom();
}

QString FilterDropdownBase::nameOf(const QVariant& value) const
{
    return m_displayName ? m_displayName(value) : value.toString();
}

void FilterDropdownBase::rebuildMenu()
{
    if (!m_entriesCurrent) {
        // Options that came while this menu was open, and it opens again before it was
        // replaced: it is filled in place.
        m_menu->clear();
        m_list = nullptr;
        fillMenu();
    }
    if (m_list != nullptr) {
        std::vector<bool> marks(std::size_t(m_options.size() + 1));
        marks[0] = !isActive();
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            marks[std::size_t(i + 1)] = isOptionChecked(m_options[i]);
        }
        m_list->setMarks(marks);
        m_list->setHeightLimit(menuRoom());  // the control may have moved to another screen
        m_list->prepareToOpen();
        return;
    }
    // Emptying and refilling a menu costs time in the square of its entries: while the
    // options stay, only the marks are brought up to date.
    const QList<QAction*> entries = m_menu->actions();
    entries.front()->setChecked(!isActive());
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        entries[i + 2]->setChecked(isOptionChecked(m_options[i]));
    }
}

void FilterDropdownBase::fillMenu()
{
    if (needsList()) {
        fillList();
        return;
    }
    const auto addEntry = [this](const QString& text, bool checked) {
        // Set up before it joins the menu, which then hears of it once.
        auto* action = new QAction(m_menu);
        setMenuEntryName(action, m_menu->font(), text);
        action->setCheckable(true);
        action->setChecked(checked);
        m_menu->addAction(action);
        return action;
    };
    connect(addEntry(allEntryText(), !isActive()), &QAction::triggered, this,
            [this] { choose(std::nullopt); });
    if (!m_options.isEmpty()) {
        m_menu->addSeparator();
    }
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const QVariant& option = m_options[i];
        connect(addEntry(m_names[i], isOptionChecked(option)), &QAction::triggered, this,
                [this, option] { choose(option); });
    }
    m_entriesCurrent = true;
}

void FilterDropdownBase::fillList()
{
    m_list = new MenuList(m_menu);
    m_list->setHeightLimit(menuRoom());
    m_list->setEntries(allEntryText(), m_names);
    // The options this list shows, which m_options may no longer be when it is picked from.
    connect(m_list, &MenuList::entryPicked, this, [this, options = m_options](qsizetype entry) {
        choose(entry == 0 ? std::nullopt : std::optional<QVariant>(options[entry - 1]));
    });
    m_entriesCurrent = true;
}

void FilterDropdownBase::choose(const std::optional<QVariant>& option)
{
    pick(option);
    Q_EMIT selectionEdited();
}

void FilterDropdownBase::selectionChangedInternally()
{
    // The face's size follows its text alone: the same text asks no new layout of the window
    // (option lists change with every search, and a layout pass there measures every label).
    // The face shows the text and whether anything is chosen: a keystroke elsewhere that sets
    // the same selection again paints nothing.
    const QString label = labelText();
    const QString text = menuSafeText(label);
    const bool chosen = isActive();
    const bool activeChanged = chosen != m_faceActive;
    m_faceActive = chosen;
    if (text == this->text()) {
        if (activeChanged) {
            update();
        }
        return;
    }
    setText(text);  // also what assistive technology announces
    // A name cut on the face is read whole by hovering.
    setToolTip(filter_face::toolTipFor(label));
    updateGeometry();
    update();
}

QSize FilterDropdownBase::sizeHint() const
{
    return filter_face::sizeFor(m_icon, labelText());
}

void FilterDropdownBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    filter_face::paint(painter, rect(), *schemeFor(this), m_icon, labelText(), isActive());
}

FilterDropdown::FilterDropdown(const QString& title, const QString& allLabel, const QString& icon,
                               QWidget* parent)
    : FilterDropdownBase(title, icon, parent), m_allLabel(allLabel)
{
    selectionChangedInternally();
}

void FilterDropdown::setSelected(const std::optional<QVariant>& value)
{
    m_selected = value;
    selectionChangedInternally();
}

QString FilterDropdown::labelText() const
{
    return m_selected ? nameOf(*m_selected) : title();
}

void FilterDropdown::pick(const std::optional<QVariant>& option)
{
    setSelected(option);  // picking the picked value again keeps it
}

MultiSelectFilterDropdown::MultiSelectFilterDropdown(const QString& title, const QString& icon,
                                                     QWidget* parent)
    : FilterDropdownBase(title, icon, parent)
{
    selectionChangedInternally();
}

void MultiSelectFilterDropdown::setSelected(const QVariantList& values)
{
    m_selected.clear();
    for (const QVariant& v : values) {
        if (!m_selected.contains(v)) m_selected.append(v);
    }
    selectionChangedInternally();
}

QString MultiSelectFilterDropdown::labelText() const
{
    if (m_selected.isEmpty()) {
        return title();
    }
    if (m_selected.size() == 1) {
        return nameOf(m_selected.first());
    }
    return tr("%1 (%2)").arg(title()).arg(qint64(m_selected.size()));
}

QString MultiSelectFilterDropdown::allEntryText() const { return tr("All"); }

void MultiSelectFilterDropdown::pick(const std::optional<QVariant>& option)
{
    if (!option) {
        setSelected({});
        return;
    }
    QVariantList next = m_selected;
    if (!next.removeOne(*option)) next.append(*option);
    setSelected(next);
}

}  // namespace quelto::ui
