#pragma once

#include <qcoro/qcorotask.h>

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "analysis/analysis_panel_model.h"
#include "analysis/cancel_analysis_impact.h"
#include "ui/views/themed_widget.h"

class QAbstractButton;
class QLabel;

namespace quelto::ui {
class BusySpinner;
class ElidedLabel;
}  // namespace quelto::ui

namespace quelto::analysis {

class AnalysisWorker;
class ScaleFadeTransition;

// The floating card that shows how the analysis queue is getting on and lets the user pause,
// resume or cancel it. It reads everything from the worker and changes nothing itself: pause
// and resume are the worker's; the failure link, the cancel impact and the cancel itself are
// the host's actions (the main window wires the library model's).
//
// Narrow (300) with only Cancel while the run holds fewer than two tracks, else 360 with the
// counts and time left, the current file, a warning when one track takes long or many fail,
// and Pause/Resume. Drawn in the scheme's accent with text in textOnAccent. Its size follows
// its content.
//
// The widget is the card alone. Its shadows, up to kShadowMargin around it, are painted by a
// sibling that the card keeps right behind itself (shadow()): it follows the card's place,
// stacking and visibility, and takes no pointer input, so a click, a wheel turn or the hover
// over the shadow reaches what lies under it. A card without a parent has no shadow to show.
//
// It comes and goes with a fade and a scale from 0.95 about its bottom-right corner, its shadow
// with it (ScaleFadeTransition): setVisible(false) hides it at the end of the fade.
//
// Cancel first fetches the impact, then asks in a window-modal alert; that sequence belongs to
// no panel and ends even when the panel is gone meanwhile.
class AnalysisPanel : public ui::ThemedWidget {
    Q_OBJECT
public:
    static constexpr int kShadowMargin = 24;
    static constexpr int kCompactWidth = 300;
    static constexpr int kWideWidth = 360;

    struct Actions {
        std::function<void()> showFailures;
        std::function<QCoro::Task<CancelAnalysisImpact>()> fetchCancelImpact;
        std::function<void()> cancel;
    };

    AnalysisPanel(AnalysisWorker& worker, Actions actions, QWidget* parent = nullptr);
    ~AnalysisPanel() override;

    // Shows these figures; the worker's changes call it with its own.
    void showFigures(const panel::QueueFigures& figures);
    const panel::QueueFigures& figures() const { return m_figures; }

    // Shows at once, then grows in; hides at the end of a fade out (see ScaleFadeTransition).
    void setVisible(bool visible) override;
    ScaleFadeTransition& transition() const { return *m_transition; }

    QWidget* shadow() const { return m_shadow.data(); }
    QLabel* headlineLabel() const { return m_headline; }
    QLabel* pauseIcon() const { return m_pauseIcon; }
    ui::BusySpinner* spinner() const { return m_spinner; }
    QLabel* countsLabel() const { return m_counts; }
    QLabel* etaLabel() const { return m_eta; }
    QLabel* queuedLabel() const { return m_queued; }
    ui::ElidedLabel* currentTrackLabel() const { return m_currentTrack; }
    QLabel* slowTrackLabel() const { return m_slowText; }
    QAbstractButton* failureButton() const { return m_failures; }
    QAbstractButton* pauseButton() const { return m_pause; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    // The cancel confirmation while it is open, else null.
    QMessageBox* cancelConfirmation() const { return m_confirmation.data(); }

protected:
    void applyScheme(const ui::theme::Scheme& scheme) override;
    void paintBackground(QPainter& painter) override;

private:
    void togglePause();
    void confirmCancel();
    // Fetches the impact, then asks. It owns its arguments (the fetch too, which may be a
    // coroutine lambda whose captures must outlive its run), so it ends even without the panel.
    static QCoro::Task<> askThenCancel(Actions actions, QPointer<AnalysisPanel> self,
                                       QPointer<QWidget> window);
    void fitSize();

    AnalysisWorker& m_worker;
    Actions m_actions;
    panel::QueueFigures m_figures;
    QStringList m_shownFace;  // what the card shows of m_figures (faceOf)

    QLabel* m_pauseIcon = nullptr;
    ui::BusySpinner* m_spinner = nullptr;
    QLabel* m_headline = nullptr;
    QWidget* m_countsRow = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_dot = nullptr;
    QLabel* m_eta = nullptr;
    QLabel* m_queued = nullptr;
    QWidget* m_trackRow = nullptr;
    ui::ElidedLabel* m_currentTrack = nullptr;
    QWidget* m_slowRow = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_slowText = nullptr;
    QAbstractButton* m_failures = nullptr;
    QAbstractButton* m_pause = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QPointer<QMessageBox> m_confirmation;
    bool m_confirmPending = false;
    QPointer<QWidget> m_shadow;  // a sibling: the card's parent owns it
    std::unique_ptr<ScaleFadeTransition> m_transition;
};

}  // namespace quelto::analysis
