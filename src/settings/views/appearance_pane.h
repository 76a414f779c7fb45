#pragma once

#include <optional>

#include <QAbstractButton>
#include <QList>

#include "settings/views/settings_widgets.h"

namespace quelto {
class Preferences;
}
namespace quelto::ui {
class ThemeManager;
}

namespace quelto::settings::views {

// One option of a short list: an optional swatch, the title, and at the trailing edge a ring
// that holds a dot while selected. The whole row takes the click.
class AppearanceOption : public QAbstractButton {
    Q_OBJECT
public:
    AppearanceOption(const QString& title, std::optional<QColor> swatch, QWidget* parent = nullptr);
    bool isSelectedOption() const { return m_selected; }
    void setSelectedOption(bool selected);
    std::optional<QColor> swatch() const { return m_swatch; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_swatch;
    bool m_selected = false;
};

// The Appearance pane: the colour scheme (through the theme manager) and the inspector width.
class AppearancePane : public SettingsPage {
    Q_OBJECT
public:
    AppearancePane(Preferences& preferences, ui::ThemeManager& themes, QWidget* parent = nullptr);

    const QList<AppearanceOption*>& themeRows() const { return m_themeRows; }
    const QList<AppearanceOption*>& widthRows() const { return m_widthRows; }

private:
    void syncMarks();

    Preferences& m_preferences;
    ui::ThemeManager& m_themes;
    QList<AppearanceOption*> m_themeRows;
    QList<AppearanceOption*> m_widthRows;
};

}  // namespace quelto::settings::views
