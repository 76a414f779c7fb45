/*
 * Scores labels against one track, keeping each label group's profile and peer loudness between
 * runs. rank() regroups when it gets another snapshot, works out which requested groups no longer
 * match their kept entry, loads the spectra of just those groups and of the scored track,
 * refreshes the entries and then scores label by label. The mutex is held for the whole run,
 * loading included, so a second call waits. rankUncached() reaches its scores by plain grouping
 * and keeps nothing.
 */
#include "labels/label_ranking.h"

#include <algorithm>
#include <cstring>

#include "labels/label_keys.h"
#include "labels/spectrum_cache.h"

namespace quelto::labels {

namespace {

// Folds a value into a running hash. The old seed is shifted in, so the order counts: the same
// tracks in another order generally give another fingerprint.
size_t mix(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Covers what the kept figures are checked against: id, loudness bits and analysis status. Changed
// spectra are not seen here; rank() notices those by the cache's generation.
size_t fingerprintOf(const FitTrack& track)
{
    size_t seed = qHash(track.id);
    quint64 bits = 0;
    if (track.lufsIntegrated) {
        const double lufs = *track.lufsIntegrated;
        std::memcpy(&bits, &lufs, sizeof bits);
        seed = mix(seed, size_t(bits));
    } else {
        seed = mix(seed, 0x51);
    }
    return mix(seed, size_t(track.analysisStatus));
}

// Best first; equal totals keep the order of the labels. Negative and undefined totals go.
std::vector<FitScore> ordered(std::vector<FitScore> scores)
{
    // Written as a negation because every ordering comparison with NaN is false; `totalScore < 0`
    // would let NaN through to the sort, whose ordering it breaks.
    std::erase_if(scores, [](const FitScore& s) { return !(s.totalScore >= 0); });
    std::stable_sort(scores.begin(), scores.end(), [](const FitScore& a, const FitScore& b) {
        return a.totalScore > b.totalScore;
    });
    return scores;
}

}  // namespace

LabelRanker::LabelRanker(SpectrumCache* cache, SpectrumBatchReader read)
    : m_cache(cache), m_read(std::move(read))
{
}

int LabelRanker::cachedGroupCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_groupScores.size());
}

std::shared_ptr<const RankingSnapshot> RankingSnapshot::of(const std::vector<FitTrack>& tracks)
{
    auto snapshot = std::make_shared<RankingSnapshot>();
    snapshot->rowCount = tracks.size();
    for (size_t first = 0; first < tracks.size(); first += kChunkRows) {
        // Each chunk but the last is full, which operator[] relies on: 1,200 rows make chunks of
        // 512, 512 and 176, and row 1,100 is item 76 of the third.
        const auto begin = tracks.begin() + std::ptrdiff_t(first);
        const auto end = tracks.begin() + std::ptrdiff_t(std::min(first + kChunkRows, tracks.size()));
        snapshot->chunks.push_back(std::make_shared<const Chunk>(begin, end));
    }
    return snapshot;
}

// Runs under the mutex that rank() holds. Keeping the snapshot also keeps its address from being
// reused, so the pointer comparison in rank() cannot mistake a new snapshot for the old one.
void LabelRanker::regroup(const std::shared_ptr<const RankingSnapshot>& snapshot)
{
    m_snapshot = snapshot;
    m_groups.clear();
    const RankingSnapshot& tracks = *snapshot;
    for (int row = 0; row < int(tracks.size()); ++row) {
        const FitTrack& track = tracks[size_t(row)];
        if (!track.label) {
            continue;
        }
        const QString key = labelKeySpacesAndTabs(*track.label);
        if (key.isEmpty()) {
            continue;
        }
        Group& group = m_groups[key];
        group.rows.push_back(row);
        group.fingerprint = mix(group.fingerprint, fingerprintOf(track));
    }
    // Entries of groups that are gone or changed are dropped lazily by their fingerprint; drop
    // the vanished ones now so the table does not grow without end.
    for (auto it = m_groupScores.begin(); it != m_groupScores.end();) {
        it = m_groups.contains(it.key()) ? std::next(it) : m_groupScores.erase(it);
    }
}

std::optional<std::vector<FitScore>> LabelRanker::rank(
    const std::shared_ptr<const RankingSnapshot>& snapshot, const FitTrack& scored,
    const std::vector<Label>& labels, ScoringStrictness strictness, const CancelToken& cancel)
{
    QMutexLocker lock(&m_mutex);
    if (snapshot != m_snapshot) {
        regroup(snapshot);
    }
    if (m_cache) {
        m_cache->reserveFor(qsizetype(snapshot->size()));
    }
    // The generation before the load: a spectrum forgotten during the load marks what is built
    // from it as stale for the next run.
    const quint64 generation = m_cache ? m_cache->generation() : 0;

    // Groups whose kept profile no longer holds, and the ids whose spectra they need.
    QSet<QString> stale;
    // The scored track's own spectrum is needed even when each group's entry still holds.
    QSet<QString> ids{scored.id};
    for (const Label& label : labels) {
        const QString key = labelKeyUntrimmed(label.name);
        const auto group = m_groups.constFind(key);
        // Two labels may share a key; their group is then refreshed once.
        if (group == m_groups.constEnd() || stale.contains(key)) {
            continue;
        }
        const auto kept = m_groupScores.constFind(key);
        if (kept != m_groupScores.constEnd() && m_cache &&
            kept->fingerprint == group->fingerprint && kept->spectrumGeneration == generation &&
            kept->strictness == strictness) {
            continue;
        }
        stale.insert(key);
        for (int row : group->rows) {
            ids.insert((*snapshot)[size_t(row)].id);
        }
    }

    const SpectrumMap spectra = loadBandSpectraBlocking(ids, m_cache, m_read);
    // Leaving here keeps m_groupScores as it was, since new entries are written only after this
    // point.
    if (cancel.isCancelled()) {
        return std::nullopt;
    }

    std::vector<FitTrack> members;
    std::vector<const BandSpectrum*> taken;
    for (const QString& key : stale) {
        const Group& group = m_groups[key];
        members.clear();
        taken.clear();
        for (int row : group.rows) {
            const FitTrack& track = (*snapshot)[size_t(row)];
            members.push_back(track);
            const auto found = spectra.constFind(track.id);
            if (found != spectra.constEnd()) {
                taken.push_back(&found.value());
            }
        }
        // The entry carries the generation read before the load, and the profile holds its own
        // values, so it outlives `spectra`, into which `taken` points.
        m_groupScores.insert(key, GroupScore{group.fingerprint, generation, strictness,
                                             profileOfSpectra(taken, strictness),
                                             fit::peersMeanLufs(members)});
    }

    const auto own = spectra.constFind(scored.id);
    const BandSpectrum* scoredSpectrum = own == spectra.constEnd() ? nullptr : &own.value();
    const GroupScore none;
    std::vector<FitScore> scores;
    scores.reserve(labels.size());
    for (const Label& label : labels) {
        const auto kept = m_groupScores.constFind(labelKeyUntrimmed(label.name));
        // A label without tracks is still scored, with an empty profile and no peer loudness.
        const GroupScore& group =
            kept != m_groupScores.constEnd() && m_groups.contains(kept.key()) ? *kept : none;
        scores.push_back(fit::computeWithProfile(scored, label, group.profile, group.peersMeanLufs,
                                                 scoredSpectrum, strictness));
    }
    if (!m_cache) {
        m_groupScores.clear();  // without a cache nothing tells when a spectrum changes
    }
    return ordered(std::move(scores));
}

std::vector<FitScore> rankUncached(const FitTrack& scored, const std::vector<Label>& labels,
                                   const std::vector<FitTrack>& tracks, const SpectrumMap& spectra,
                                   ScoringStrictness strictness)
{
    // Groups here come from fit::groupTracksByLabel() and are looked up by the untrimmed key, as
    // in rank().
    const QHash<QString, std::vector<FitTrack>> groups = fit::groupTracksByLabel(tracks);
    const std::vector<FitTrack> empty;
    std::vector<FitScore> scores;
    for (const Label& label : labels) {
        const auto group = groups.constFind(labelKeyUntrimmed(label.name));
        scores.push_back(fit::compute(scored, label, group == groups.constEnd() ? empty : *group,
                                      spectra, strictness));
    }
    return ordered(std::move(scores));
}

}  // namespace quelto::labels
