#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QStringList>
#include <QToolButton>
#include <QVariant>

class QMenu;

namespace quelto::ui {
class MenuList;
}

namespace quelto::ui {

// A compact pull-down that narrows a table by one facet. The face shows the facet's symbol,
// a label and a chevron; pressing it opens a menu whose first entry turns the filter off and
// whose other entries are the options, the picked ones checked. A menu that fits on the screen
// holds plain entries, filled when it opens: afresh after the options or their names changed,
// else only its marks follow the selection. A longer one (thousands of artists) is one
// scrolling list (MenuList), made as soon as the options change and measured in idle time, so
// it opens at once. An open menu is never taken away: new options show the next time it
// opens. Values are QVariants (setOptions also takes typed lists); the controls neither sort,
// deduplicate nor check the options. Option names are shown verbatim.
class FilterDropdownBase : public QToolButton {
    Q_OBJECT
public:
    using DisplayName = std::function<QString(const QVariant&)>;

    QString title() const { return m_title; }
    QString icon() const { return m_icon; }
    const QVariantList& options() const { return m_options; }
    void setOptionValues(const QVariantList& options, DisplayName displayName);
    // Typed form: options of any type QVariant can hold, named by `displayName(const T&)`.
    template <class T, class F>
    void setOptions(const QList<T>& options, F displayName)
    {
        QVariantList values;
        values.reserve(options.size());
        for (const T& option : options) values.append(QVariant::fromValue(option));
        setOptionValues(values, DisplayName([displayName](const QVariant& v) {
                            return displayName(v.value<T>());
                        }));
    }

    // The text of the closed control.
    virtual QString labelText() const = 0;
    // Whether the filter is on.
    virtual bool isActive() const = 0;
    // Brings the menu up to the current options and selection.
    void rebuildMenu();
    // The scrolling list the menu shows instead of plain entries; null while they fit on the
    // screen.
    MenuList* menuList() const { return m_list; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user picked an entry; the new selection is already in place.
    void selectionEdited();

protected:
    FilterDropdownBase(const QString& title, const QString& icon, QWidget* parent);

    QString nameOf(const QVariant& value) const;
    // The text of the first entry, which turns the filter off.
    virtual QString allEntryText() const = 0;
    // The user picked `option` (nullopt: the first entry); the selection follows.
    virtual void pick(const std::optional<QVariant>& option) = 0;
    // Whether the entry of `option` carries a mark.
    virtual bool isOptionChecked(const QVariant& option) const = 0;
    // To be called after every change of the selection or the options.
    void selectionChangedInternally();

    void paintEvent(QPaintEvent* event) override;

    QMenu* m_menu;

private:
    QString m_title;
    QString m_icon;
    QVariantList m_options;
    QStringList m_names;  // of m_options, in order
    DisplayName m_displayName;
    MenuList* m_list = nullptr;  // in m_menu, when the options are too many for plain entries
    bool m_faceActive = false;  // the face was last asked to paint with a selection
    bool m_entriesCurrent = false;  // the menu's entries are those of m_options
    bool m_replaceWhenClosed = false;  // the options changed while the menu was open

    void connectMenu(QMenu* menu);
    void replaceMenu();
    // The height a menu's entries may take on this control's screen.
    int menuRoom() const;
    // Whether the options are too many for plain entries on this control's screen.
    bool needsList() const;
    // Puts the entries of m_options into the empty m_menu.
    void fillMenu();
    void fillList();
    void choose(const std::optional<QVariant>& option);
};

// Picks at most one value; the all entry (allLabel) turns the filter off.
class FilterDropdown final : public FilterDropdownBase {
    Q_OBJECT
public:
    FilterDropdown(const QString& title, const QString& allLabel, const QString& icon,
                   QWidget* parent = nullptr);

    std::optional<QVariant> selected() const { return m_selected; }
    void setSelected(const std::optional<QVariant>& value);
    template <class T>
    std::optional<T> selectedAs() const
    {
        return m_selected ? std::optional<T>(m_selected->value<T>()) : std::nullopt;
    }

    QString labelText() const override;
    bool isActive() const override { return m_selected.has_value(); }

protected:
    QString allEntryText() const override { return m_allLabel; }
    void pick(const std::optional<QVariant>& option) override;
    bool isOptionChecked(const QVariant& option) const override
    {
        return m_selected.has_value() && *m_selected == option;
    }

private:
    QString m_allLabel;
    std::optional<QVariant> m_selected;
};

// Picks any number of values; an option toggles, the all entry ("All") clears the set.
class MultiSelectFilterDropdown final : public FilterDropdownBase {
    Q_OBJECT
public:
    MultiSelectFilterDropdown(const QString& title, const QString& icon,
                              QWidget* parent = nullptr);

    // Kept as a list without repeats; its order carries no meaning.
    QVariantList selected() const { return m_selected; }
    void setSelected(const QVariantList& values);

    QString labelText() const override;
    bool isActive() const override { return !m_selected.isEmpty(); }

protected:
    QString allEntryText() const override;
    void pick(const std::optional<QVariant>& option) override;
    bool isOptionChecked(const QVariant& option) const override
    {
        return m_selected.contains(option);
    }

private:
    QVariantList m_selected;
};

}  // namespace quelto::ui
