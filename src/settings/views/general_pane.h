#pragma once

#include <QWidget>

#include "settings/views/settings_widgets.h"
#include "settings/views/watched_folders_section.h"

class QComboBox;

namespace quelto {
class Preferences;
}

namespace quelto::settings::views {

// One choice of the minimum import length: the row text and the raw text stored.
struct MinimumDurationChoice {
    const char16_t* title;
    const char16_t* raw;
};
inline constexpr std::array<MinimumDurationChoice, 3> kMinimumDurationChoices = {{
    {u"60 seconds", u"60"},
    {u"30 seconds", u"30"},
    {u"Off", u"off"},
}};

// Fills a picker with the three minimum-length rows, each carrying its raw text as item data.
// The onboarding page lists the same rows.
void addMinimumDurationRows(QComboBox* picker);

// The General pane: "Persistence" (sort order, filters), "Import" (minimum length, mix types)
// and the watched folders. Each control shows its key (or the default while absent), follows
// later changes of it, and writes it only when the user changes the control.
class GeneralPane : public SettingsPage {
    Q_OBJECT
public:
    GeneralPane(Preferences& preferences, WatchedFoldersLinks folders, QWidget* parent = nullptr);

    SettingsSwitch* sortSwitch() const { return m_sort; }
    SettingsSwitch* filterSwitch() const { return m_filters; }
    SettingsSwitch* mixTypeSwitch() const { return m_mixType; }
    QComboBox* minimumDurationPicker() const { return m_minimum; }
    WatchedFoldersSection* foldersSection() const { return m_folders; }

private:
    void sync(const QString& key);

    Preferences& m_preferences;
    SettingsSwitch* m_sort;
    SettingsSwitch* m_filters;
    SettingsSwitch* m_mixType;
    QComboBox* m_minimum;
    WatchedFoldersSection* m_folders;
};

}  // namespace quelto::settings::views
