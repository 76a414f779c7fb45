#pragma once

#include <QObject>
#include <QString>

#include "ui/theme.h"

namespace quelto {
class Preferences;
}

namespace quelto::ui {

class SystemColorSource;

// Owns the scheme the application shows. It reads the chosen id from the settings at start,
// resolves it (the two system schemes are built live from the desktop's colours), applies it
// to the application and every open window, publishes it, stores a newly chosen id, and
// rebuilds the system schemes when the desktop's colours or appearance change.
// Created once by the composition root on the GUI thread.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kThemeIdKey = "quelto.themeId";

    ThemeManager(Preferences& preferences, SystemColorSource& systemColors,
                 QObject* parent = nullptr);
    ~ThemeManager() override;

    const theme::Scheme& current() const { return m_current; }

    // Never fails: "system" and "system-dark" give live schemes, anything else goes through
    // theme::scheme (so an unknown id gives Nocturne).
    theme::Scheme resolveScheme(const QString& id) const;
    // Sets the application's palette and repaints every window, then publishes the scheme.
    void apply(const theme::Scheme& scheme);
    // Resolves and applies the id, then stores it unchanged under "quelto.themeId".
    void setTheme(const QString& id);
    // Rebuilds and re-applies the current scheme while it is one of the two system schemes.
    void refreshSystemScheme();

Q_SIGNALS:
    // Emitted on every apply, also when the new scheme equals the old one.
    void currentChanged(const quelto::ui::theme::Scheme& scheme);

private:
    void applyAppearance(const theme::Scheme& scheme);

    Preferences& m_preferences;
    SystemColorSource& m_systemColors;
    theme::Scheme m_current;
};

}  // namespace quelto::ui
