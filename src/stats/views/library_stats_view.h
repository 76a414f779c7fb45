#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "stats/stats_snapshot.h"

class QPushButton;
class QScrollArea;

namespace quelto::stats {

class ActionItemRow;
class AvgFreqProfileCard;
class HistogramCard;
class KpiCard;
class StatsModel;
class SubmissionStatusCard;
class TopListCard;

// The content of the Statistics window: the library's figures in six sections (Overview, Top
// Lists, Distributions, Quality Averages, Action Items, Submissions) and "Export PDF". It shows
// the model's snapshot and follows it; the model is active while the view is shown.
class LibraryStatsView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // A click on an action row with tracks: the filter's raw value. None: rows do nothing.
        std::function<void(const QString& rawFilter)> applyActionFilter;
        // Shows a written report in the file manager. None: nothing is shown.
        std::function<void(const QString& path)> revealFile;
    };

    LibraryStatsView(StatsModel& model, Actions actions, QWidget* parent = nullptr);

    // Opens the save dialog of the report (window-modal); the report is written when the
    // user confirms it, from the lists as they are then.
    void exportPdf();

    // --- for tests and pictures ---
    KpiCard* overviewCard(int index) const { return m_overview.at(size_t(index)); }
    TopListCard* topListCard(int index) const { return m_topLists.at(size_t(index)); }
    HistogramCard* lufsCard() const { return m_lufs; }
    HistogramCard* bpmCard() const { return m_bpm; }
    HistogramCard* yearCard() const { return m_year; }
    KpiCard* averageCard(int index) const { return m_averages.at(size_t(index)); }
    AvgFreqProfileCard* profileCard() const { return m_profile; }
    ActionItemRow* actionRow(int index) const { return m_rows.at(size_t(index)); }
    KpiCard* totalSentCard() const { return m_totalSent; }
    SubmissionStatusCard* statusCard() const { return m_status; }
    TopListCard* submittedLabelsCard() const { return m_submittedLabels; }
    QPushButton* exportButton() const { return m_export; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Writes the report of `snapshot` to `path` off the GUI thread; a failure shows the alert.
    void writeReport(const QString& path, StatsSnapshot snapshot);

Q_SIGNALS:
    // A report was written (or failed) at this path; for tests.
    void reportFinished(const QString& path, bool written);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void startReport(const QString& path, std::function<StatsSnapshot()> figures);
    void showSnapshot(const StatsSnapshot& s);

    StatsModel& m_model;
    Actions m_links;
    bool m_activateAfterPaint = false;  // shown; the figures follow the first paint
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_export = nullptr;
    std::array<KpiCard*, 4> m_overview{};
    std::array<TopListCard*, 6> m_topLists{};
    HistogramCard* m_lufs = nullptr;
    HistogramCard* m_bpm = nullptr;
    HistogramCard* m_year = nullptr;
    std::array<KpiCard*, 3> m_averages{};
    AvgFreqProfileCard* m_profile = nullptr;
    std::array<ActionItemRow*, 7> m_rows{};
    KpiCard* m_totalSent = nullptr;
    SubmissionStatusCard* m_status = nullptr;
    TopListCard* m_submittedLabels = nullptr;
};

}  // namespace quelto::stats
