#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QTimer>

#include "app/onboarding.h"
#include "ui/views/themed_widget.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QScrollArea;

namespace quelto {
class Preferences;
}

namespace quelto::app {

// The first-run page of the Library tab, shown in place of the track table while the library
// is empty: an introduction in a header and four numbered feature rows on a card with a
// moving dashed border over a faint, slowly breathing waveform; the minimum track length and
// loudness matching to settle before the first import; and the "Choose Music Folder…"
// button, whether the chosen folder stays watched, and a link to the user guide.
//
// The page starts no work itself: the import, the player's re-application of loudness
// matching and the opening of the user guide are the host's. The minimum-duration picker and
// the watch checkbox follow their settings at once, also when they change elsewhere; the
// loudness picker reads its settings each time the page comes on screen and writes them only
// when the user picks an entry. The two animations run only while the page is visible.
class OnboardingPage : public ui::ThemedWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> importFolder;           // let the user choose a folder, import it
        std::function<void()> applyLoudnessMatching;  // the player re-reads the loudness settings
        std::function<void()> openUserGuide;          // the bundled user guide
    };

    OnboardingPage(Preferences& preferences, Actions actions, QWidget* parent = nullptr);
    ~OnboardingPage() override;

    QAbstractButton* chooseFolderButton() const { return m_chooseFolder; }
    QAbstractButton* helpButton() const { return m_help; }
    QCheckBox* watchCheckBox() const { return m_watch; }
    QComboBox* minimumDurationPicker() const { return m_minimumDuration; }
    QComboBox* loudnessPicker() const { return m_loudness; }
    // The column that holds the four blocks.
    QWidget* column() const { return m_column; }
    bool isAnimating() const { return m_animation.isActive(); }

protected:
    void applyScheme(const ui::theme::Scheme& scheme) override;
    void paintBackground(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFeatureCard();
    QWidget* buildSettings();
    QWidget* buildActions();
    void syncMinimumDuration();
    void syncWatchFolder();
    void syncLoudness();
    void pickLoudness(int index);
    void tick();

    Preferences& m_preferences;
    Actions m_actions;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_card = nullptr;
    QComboBox* m_minimumDuration = nullptr;
    QComboBox* m_loudness = nullptr;
    QCheckBox* m_watch = nullptr;
    QAbstractButton* m_chooseFolder = nullptr;
    QAbstractButton* m_help = nullptr;
    QList<QWidget*> m_primaryText;
    QList<QWidget*> m_secondaryText;
    QList<QWidget*> m_tertiaryText;

    QTimer m_animation;
    QElapsedTimer m_clock;
    double m_breath = 0;
    double m_march = 0;
};

}  // namespace quelto::app
