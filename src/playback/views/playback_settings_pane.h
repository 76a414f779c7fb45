#pragma once

#include <array>
#include <functional>

#include <QList>

#include "playback/playback_values.h"
#include "settings/views/settings_widgets.h"

class QComboBox;
class QLineEdit;

namespace quelto {
class Preferences;
}

namespace quelto::playback::views {

struct PlaybackPaneLinks {
    // Re-applies loudness matching to the playing track (after each loudness change).
    std::function<void()> applyLoudnessMatching;
    // Posts "app.quelto.playbackBandsChanged" (after each save of the ranges).
    std::function<void()> postBandsChanged;
};

// A band edge as its field shows it: the current locale, no fraction digits, no grouping.
QString formatBandEdge(double hz, const QLocale& locale);
// The custom target as its field shows it: tenths at most (halves away from zero), the locale's
// decimal separator, no grouping ("-13,5" in German).
QString formatTargetNumber(double lufs, const QLocale& locale);
// The custom row of the Target picker: the same number with a minus sign (U+2212) and " LUFS"
// ("−13,5 LUFS" in German), as the fixed targets are written.
QString formatTargetLabel(double lufs, const QLocale& locale);
// What the user typed in an edge or target field, read in the current locale (grouping allowed
// or not); nothing when it is no number.
std::optional<double> readLocaleNumber(const QString& text, const QLocale& locale);
// What the user typed in the custom target field: the locale's form ("-12,5" in German) or the
// C form ("-12.5"), without grouping; nothing when it is neither.
std::optional<double> readTargetNumber(const QString& text, const QLocale& locale);

// The Playback pane: loudness matching and its target, the six band-solo ranges and the phone
// range. The ranges are saved (cleaned, stored, announced) on Return in an edge field, when the
// focus leaves an edge field and when the pane hides; never on its first showing.
class PlaybackSettingsPane : public settings::views::SettingsPage {
    Q_OBJECT
public:
    PlaybackSettingsPane(Preferences& preferences, PlaybackPaneLinks links, QWidget* parent = nullptr);
    ~PlaybackSettingsPane() override;

    settings::views::SettingsSwitch* matchSwitch() const { return m_match; }
    QComboBox* targetPicker() const { return m_target; }
    QLineEdit* customTargetField() const { return m_custom; }
    QWidget* targetRow() const { return m_targetRow; }
    QWidget* customRow() const { return m_customRow; }
    QLineEdit* lowField(int band) const { return m_edges[static_cast<size_t>(band)][0]; }
    QLineEdit* highField(int band) const { return m_edges[static_cast<size_t>(band)][1]; }
    QLineEdit* phoneLowField() const { return m_phone[0]; }
    QLineEdit* phoneHighField() const { return m_phone[1]; }
    QAbstractButton* resetButton() const { return m_reset; }
    const QList<PlaybackBand>& soloBands() const { return m_soloBands; }
    PlaybackBand phoneBand() const { return m_phoneBand; }

    // Reads the edge fields, cleans and stores both ranges, shows the cleaned values and
    // announces them.
    void saveBands();
    // The six default ranges and 300–4000 Hz, saved and announced once.
    void resetToDefaults();
    // "Custom" until a custom target is stored, then that target as a loudness, in the
    // locale's form ("−13,5 LUFS" in German).
    QString customTargetLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* edgeField(const QString& name);
    QWidget* edgeRow(const QString& label, QLineEdit* low, QLineEdit* high);
    void showBands();
    void sync(const QString& key);
    void commitCustomTarget();
    // Shows the stored custom target in the field; `evenWhileFocused` once the user has
    // finished an entry there.
    void showCustomTarget(bool evenWhileFocused);

    Preferences& m_preferences;
    PlaybackPaneLinks m_links;
    QList<PlaybackBand> m_soloBands;
    PlaybackBand m_phoneBand;
    settings::views::SettingsSwitch* m_match;
    QWidget* m_targetRule;
    QWidget* m_targetRow;
    QComboBox* m_target;
    QWidget* m_customRule;
    QWidget* m_customRow;
    QLineEdit* m_custom;
    std::array<std::array<QLineEdit*, 2>, 6> m_edges{};
    std::array<QLineEdit*, 2> m_phone{};
    QAbstractButton* m_reset;
};

}  // namespace quelto::playback::views
