/*
 * Builds the pane's three sections and ties four preference keys to three switches and a picker.
 * Data flows both ways: a user's change writes the key, and a change of the preferences goes
 * through `sync`, which updates the matching control with its signals blocked. The constructor
 * sends each of the four keys through `sync` once, so the first fill and later changes share one
 * path. The watched folders section works from its own links and takes no part in this.
 */
#include "settings/views/general_pane.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "platform/preferences.h"
#include "settings/keys.h"
#include "ui/pointing_hand_cursor.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

namespace {

// Only creates the row. The caller still has to connect the switch to its key and give it a line
// in `sync`.
SettingsSwitch* addToggleRow(SettingsSection* section, const QString& label)
{
    auto* toggle = new SettingsSwitch(label);
    section->addContent(new SettingsRow(rowLabel(label), toggle));
    return toggle;
}

}  // namespace

void addMinimumDurationRows(QComboBox* picker)
{
    for (const MinimumDurationChoice& choice : kMinimumDurationChoices) {
        picker->addItem(QString::fromUtf16(choice.title), QString::fromUtf16(choice.raw));
    }
}

GeneralPane::GeneralPane(Preferences& preferences, WatchedFoldersLinks folders, QWidget* parent)
    : SettingsPage(parent), m_preferences(preferences)
{
    auto* persistence = new SettingsSection(
        QStringLiteral("Persistence"),
        QStringLiteral("Keep your last sort column and active filters when you reopen QUELTO."));
    m_sort = addToggleRow(persistence, QStringLiteral("Remember sort order between launches"));
    persistence->addContent(new RowSeparator);
    m_filters = addToggleRow(persistence, QStringLiteral("Remember active filters between launches"));
    addSection(persistence);

    auto* import = new SettingsSection(
        QStringLiteral("Import"),
        QStringLiteral("QUELTO reads mix types like (Extended Mix), (Remix), and (Original Mix) "
                       "from track titles on import."));
    m_minimum = new QComboBox;
    m_minimum->setAccessibleName(QStringLiteral("Skip files shorter than"));
    m_minimum->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addMinimumDurationRows(m_minimum);
    ui::addPointingHandCursor(m_minimum);
    auto* help = new ThemedLabel(QStringLiteral("Off imports short loops and bounces."),
                                 theme::font11(), &theme::Scheme::textSecondary);
    import->addContent(new SettingsRow(
        twoLineStack(rowLabel(QStringLiteral("Skip files shorter than")), help), m_minimum));
    import->addContent(new RowSeparator);
    m_mixType = addToggleRow(import, QStringLiteral("Auto-detect mix type from title"));
    addSection(import);

    m_folders = new WatchedFoldersSection(std::move(folders));
    addSection(m_folders);

    // Runs after the controls are created, because `sync` compares the key with all four and
    // dereferences the one that matches. A new key needs an entry here as well as in `sync`.
    for (QStringView key : {kPersistSortOrder, kPersistFilterState, kAutoExtractMixType,
                            kImportMinimumDuration}) {
        sync(key.toString());
    }
    connect(&m_preferences, &Preferences::changed, this, &GeneralPane::sync);

    // The key is captured as a view, not a copy, so pass only constants that outlive the pane.
    const auto writeBool = [this](SettingsSwitch* toggle, QStringView key) {
        connect(toggle, &QAbstractButton::clicked, this,
                [this, key](bool on) { m_preferences.setValue(key.toString(), on); });
    };
    writeBool(m_sort, kPersistSortOrder);
    writeBool(m_filters, kPersistFilterState);
    writeBool(m_mixType, kAutoExtractMixType);
    // `activated` reports the user's choice only, unlike currentIndexChanged, which also follows
    // changes made by code. Choosing "30 seconds" stores the text "30".
    connect(m_minimum, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kImportMinimumDuration.toString(), m_minimum->itemData(index).toString());
    });
}

// Takes the key that changed and ignores keys the pane does not show. The blockers keep an update
// from the preferences from being announced as a new change of the control.
void GeneralPane::sync(const QString& key)
{
    const auto syncBool = [this, &key](SettingsSwitch* toggle, QStringView name, bool fallback) {
        if (key == name) {
            const QSignalBlocker block(toggle);
            toggle->setChecked(m_preferences.boolValue(key).value_or(fallback));
        }
    };
    syncBool(m_sort, kPersistSortOrder, kPersistSortOrderDefault);
    syncBool(m_filters, kPersistFilterState, kPersistFilterStateDefault);
    syncBool(m_mixType, kAutoExtractMixType, kAutoExtractMixTypeDefault);
    if (key == kImportMinimumDuration) {
        // Absent shows the default; a value of another kind, like an unknown text, marks no row.
        const std::optional<QString> raw =
            m_preferences.contains(key) ? m_preferences.stringValue(key)
                                        : std::optional(kImportMinimumDurationDefault.toString());
        const QSignalBlocker block(m_minimum);
        // findData gives the row of the raw text: "30" selects row 1, while "45" gives -1 and
        // clears the selection. The stored value is left as it is.
        m_minimum->setCurrentIndex(raw ? m_minimum->findData(*raw) : -1);
    }
}

}  // namespace quelto::settings::views
