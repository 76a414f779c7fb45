#include "ui/filter_dropdown.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include "ui/filter_face.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

// Menu and button texts treat "&" as a mnemonic marker; ours are shown as given.
QString verbatim(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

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
    } else if (!m_menu->actions().isEmpty()) {
        replaceMenu();
    }
    selectionChangedInternally();
}

void FilterDropdownBase::replaceMenu()
{
    // The next opening fills a new menu: emptying one costs time in the square of its
    // entries, dropping it all at once does not.
    m_replaceWhenClosed = false;
    QMenu* fresh = new QMenu(this);
    connectMenu(fresh);
    setMenu(fresh);
    m_menu->hide();
    m_menu->deleteLater();
    m_menu = fresh;
}

QString FilterDropdownBase::nameOf(const QVariant& value) const
{
    return m_displayName ? m_displayName(value) : value.toString();
}

void FilterDropdownBase::rebuildMenu()
{
    // Emptying and refilling a menu costs time in the square of its entries (thousands of
    // artists): while the options stay, only the marks are brought up to date.
    const QList<QAction*> entries = m_menu->actions();
    const qsizetype expected = m_options.isEmpty() ? 1 : m_options.size() + 2;
    if (m_entriesCurrent && entries.size() == expected) {
        entries.front()->setChecked(!isActive());
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            entries[i + 2]->setChecked(isOptionChecked(m_options[i]));
        }
        return;
    }
    m_menu->clear();
    fillMenu();
    m_entriesCurrent = true;
}

QAction* FilterDropdownBase::addEntry(const QString& text, bool checked)
{
    // Set up before it joins the menu, which then hears of it once.
    auto* action = new QAction(verbatim(text), m_menu);
    action->setCheckable(true);
    action->setChecked(checked);
    m_menu->addAction(action);
    return action;
}

void FilterDropdownBase::selectionChangedInternally()
{
    setText(verbatim(labelText()));  // also what assistive technology announces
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

void FilterDropdown::fillMenu()
{
    connect(addEntry(m_allLabel, !m_selected.has_value()), &QAction::triggered, this, [this] {
        setSelected(std::nullopt);
        Q_EMIT selectionEdited();
    });
    if (options().isEmpty()) {
        return;
    }
    m_menu->addSeparator();
    for (qsizetype i = 0; i < options().size(); ++i) {
        const QVariant& option = options()[i];
        connect(addEntry(optionName(i), isOptionChecked(option)), &QAction::triggered, this, [this, option] {
            setSelected(option);  // picking the picked value again keeps it
            Q_EMIT selectionEdited();
        });
    }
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

void MultiSelectFilterDropdown::fillMenu()
{
    connect(addEntry(tr("All"), m_selected.isEmpty()), &QAction::triggered, this, [this] {
        setSelected({});
        Q_EMIT selectionEdited();
    });
    if (options().isEmpty()) {
        return;
    }
    m_menu->addSeparator();
    for (qsizetype i = 0; i < options().size(); ++i) {
        const QVariant& option = options()[i];
        connect(addEntry(optionName(i), isOptionChecked(option)), &QAction::triggered, this,
                [this, option] {
                    QVariantList next = m_selected;
                    if (!next.removeOne(option)) next.append(option);
                    setSelected(next);
                    Q_EMIT selectionEdited();
                });
    }
}

}  // namespace quelto::ui
