#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "labels/fit_score.h"
#include "labels/label_record.h"
#include "platform/cancel_token.h"

namespace quelto::library {

class LibraryViewModel;

// Keeps the label ranking of the one selected Library track ready for the row menu's
// submission submenu, so opening the menu never waits for scoring.
//
// Each change of the selection drops the ranking and cancels the scoring under way; a
// selection of exactly one track starts a 200 ms wait (restarted by every change, so walking
// the table with the arrow keys scores nothing until it rests), then scores that track against
// a snapshot of the labels taken at selection time. Scoring runs off the GUI thread (the
// ranker's business); a result is kept only when its generation is still the current one.
class LabelRankingPrefetch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRestDelay{200};

    // Scores one track against labels, best first; none when cancelled or not listed.
    using Ranker = std::function<QCoro::Task<std::optional<std::vector<labels::FitScore>>>(
        QString trackId, std::vector<labels::Label> labels, CancelToken cancel)>;
    using LabelSource = std::function<std::vector<labels::Label>()>;

    LabelRankingPrefetch(Ranker ranker, LabelSource labels, QObject* parent = nullptr);
    // Ranks through the library model.
    LabelRankingPrefetch(LibraryViewModel& library, LabelSource labels, QObject* parent = nullptr);
    ~LabelRankingPrefetch() override;

    // The selection changed (call only on a real change of the Library's set).
    void selectionChanged(const QSet<QString>& selection);

    // The track the ranking belongs to or is being made for; none without a single selection.
    const std::optional<QString>& trackId() const { return m_trackId; }
    // Empty while none is ready.
    const std::vector<labels::FitScore>& rankings() const { return m_rankings; }

Q_SIGNALS:
    void rankingsReady();

private:
    QCoro::Task<> rank(quint64 generation, QString trackId, std::vector<labels::Label> labels,
                       CancelToken cancel);
    void startRanking();

    Ranker m_ranker;
    LabelSource m_labels;
    QTimer m_rest;
    quint64 m_generation = 0;
    std::optional<QString> m_trackId;
    std::vector<labels::Label> m_snapshot;
    std::vector<labels::FitScore> m_rankings;
    CancelToken m_cancel;
};

}  // namespace quelto::library
