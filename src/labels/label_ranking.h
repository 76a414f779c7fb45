#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "labels/fit_score.h"
#include "labels/spectrum_loader.h"
#include "platform/cancel_token.h"

namespace quelto::labels {

class SpectrumCache;

// The library's tracks as one ranking sees them: taken on the GUI thread once per change of the
// track list and never changed afterwards, so workers read it without locks. The rows are held
// in chunks that the next snapshot shares unless one of their rows changed, so a change of a
// few tracks copies a few chunks, not the library.
struct RankingSnapshot {
    static constexpr size_t kChunkRows = 512;
    using Chunk = std::vector<FitTrack>;

    std::vector<std::shared_ptr<const Chunk>> chunks;  // full ones, then the rest
    size_t rowCount = 0;

    size_t size() const { return rowCount; }
    const FitTrack& operator[](size_t row) const
    {
        return (*chunks[row / kChunkRows])[row % kChunkRows];
    }
    static std::shared_ptr<const RankingSnapshot> of(const std::vector<FitTrack>& tracks);
};

// Ranks labels by fit for one track at a time, on a worker thread, against a snapshot of the
// library. What does not depend on the scored track is kept between runs per label group (the
// tracks sharing a label key): the group's profile and its peers' mean loudness. A group's
// entry is dropped when the group's tracks change (ids, loudness, analysis status), when the
// spectrum cache forgets a spectrum, or when the strictness changes.
//
// rank() may be called from any thread; calls are serialised.
class LabelRanker {
public:
    // `cache` may be null; `read` reads the spectra the cache misses.
    LabelRanker(SpectrumCache* cache, SpectrumBatchReader read);

    // Every label's score for `scored`, best first (ties keep the order of `labels`); scores
    // below 0 or undefined are dropped. None when `cancel` was cancelled by the time the
    // spectra were loaded.
    std::optional<std::vector<FitScore>> rank(const std::shared_ptr<const RankingSnapshot>& snapshot,
                                              const FitTrack& scored,
                                              const std::vector<Label>& labels,
                                              ScoringStrictness strictness,
                                              const CancelToken& cancel = {});

    // Groups whose profile is kept; for tests and benchmarks.
    int cachedGroupCount() const;

private:
    struct Group {
        std::vector<int> rows;  // into the snapshot's tracks, in list order
        size_t fingerprint = 0;
    };
    struct GroupScore {
        size_t fingerprint = 0;
        quint64 spectrumGeneration = 0;
        ScoringStrictness strictness = ScoringStrictness::Balanced;
        LabelProfile profile;
        std::optional<double> peersMeanLufs;
    };

    void regroup(const std::shared_ptr<const RankingSnapshot>& snapshot);

    mutable QMutex m_mutex;
    SpectrumCache* m_cache;
    SpectrumBatchReader m_read;
    std::shared_ptr<const RankingSnapshot> m_snapshot;
    QHash<QString, Group> m_groups;            // labelKeySpacesAndTabs -> group
    QHash<QString, GroupScore> m_groupScores;  // same keys
};

// The same ranking without anything kept: one plain scoring run over `tracks` (ids, spectra,
// groups, then one score per label), the reference the ranker's tests compare against.
std::vector<FitScore> rankUncached(const FitTrack& scored, const std::vector<Label>& labels,
                                   const std::vector<FitTrack>& tracks, const SpectrumMap& spectra,
                                   ScoringStrictness strictness);

}  // namespace quelto::labels
