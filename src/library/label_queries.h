#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "labels/fit_score.h"
#include "labels/label_ranking.h"
#include "labels/spectrum_loader.h"
#include "library/label_row_index.h"
#include "platform/cancel_token.h"

namespace quelto::library {

class TrackList;

// The library model's answers about labels, from its published live tracks: a label's artists
// and track count (from an index built once per change of the list) and the ranking of labels by
// fit for one track (scored on a worker thread against a snapshot taken once per change).
// Lives on the GUI thread with the model.
class LabelQueries : public QObject {
    Q_OBJECT
public:
    // `cache` may be null; `read` reads the spectra the cache misses.
    LabelQueries(const TrackList& tracks, labels::SpectrumCache* cache,
                 labels::SpectrumBatchReader read, QObject* parent = nullptr);
    ~LabelQueries() override;

    // The artists and remixers of the tracks whose label folds like the name (labelKeyUntrimmed,
    // no trimming): each name once however its letters' case is written (foldCase; the first
    // spelling met), sorted case-insensitively for the user's language.
    QStringList artistsForLabel(const QString& name);
    qint64 trackCountForLabel(const QString& name);
    // The completed tracks whose label matches one of `names` by the profile builder's rule
    // (both trimmed and folded), in list order; from the same index.
    std::vector<labels::FitTrack> analysedTracksOfLabels(const QStringList& names);

    // The ranking of `labels` for the listed track with that id, on the worker; none for an id
    // that is not listed, or when `cancel` is cancelled before the scores are made.
    std::optional<QFuture<std::optional<std::vector<labels::FitScore>>>> rank(
        const QString& trackId, std::vector<labels::Label> labels,
        labels::ScoringStrictness strictness, CancelToken cancel);
    // The same with labels shared with the caller: nothing is copied on the GUI thread.
    std::optional<QFuture<std::optional<std::vector<labels::FitScore>>>> rank(
        const QString& trackId, std::shared_ptr<const std::vector<labels::Label>> labels,
        labels::ScoringStrictness strictness, CancelToken cancel);

    const labels::LabelRanker& ranker() const { return *m_ranker; }

private:
    void invalidate();
    void dropSnapshot();
    // Rows from `row` on changed: the chunks made ahead from there on are stale.
    void keepWarmChunksBefore(int row);
    void warmSnapshot();
    void ensureIndex();
    std::shared_ptr<const labels::RankingSnapshot> snapshot();

    const TrackList& m_tracks;
    // Folded label text -> rows of the tracks carrying it, in list order; made again in
    // idle turns after rows are removed or moved.
    LabelRowIndex m_index;
    QTimer m_indexTimer;
    std::shared_ptr<const labels::RankingSnapshot> m_snapshot;  // none: taken again when asked
    // The last snapshot taken and what changed since: its unchanged chunks are shared.
    std::shared_ptr<const labels::RankingSnapshot> m_lastSnapshot;
    std::vector<std::pair<int, int>> m_changedRows;  // first and last row of each change
    bool m_allRowsChanged = true;
    // The next snapshot's first chunks, made while the GUI thread is idle.
    std::vector<std::shared_ptr<const labels::RankingSnapshot::Chunk>> m_warmChunks;
    // The chunk after them, while it is being filled.
    std::shared_ptr<labels::RankingSnapshot::Chunk> m_warmPartial;
    QTimer m_warmTimer;
    std::unique_ptr<labels::LabelRanker> m_ranker;
    QThreadPool m_worker;  // after the ranker: its threads end before the ranker goes
};

}  // namespace quelto::library
