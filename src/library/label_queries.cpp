#include "library/label_queries.h"

#include <QCollator>
#include <QMutex>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "labels/label_keys.h"
#include "library/track_list.h"

namespace quelto::library {

// The buffer of the last snapshot every holder let go of. Filling a new snapshot into memory
// already touched costs a fifth of filling fresh pages at 50,000 tracks, and the GUI thread
// takes the snapshot.
struct LabelQueries::SpareSnapshot {
    QMutex mutex;
    std::vector<labels::FitTrack> tracks;  // empty, with capacity
    bool preparing = false;
};

LabelQueries::LabelQueries(const TrackList& tracks, labels::SpectrumCache* cache,
                           labels::SpectrumBatchReader read, QObject* parent)
    : QObject(parent),
      m_tracks(tracks),
      m_spare(std::make_shared<SpareSnapshot>()),
      m_ranker(std::make_unique<labels::LabelRanker>(cache, std::move(read)))
{
    m_worker.setMaxThreadCount(1);
    connect(&tracks, &TrackList::modelReset, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::rowsInserted, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::rowsRemoved, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::rowsMoved, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::dataChanged, this, &LabelQueries::invalidate);
}

LabelQueries::~LabelQueries() { m_worker.waitForDone(); }

void LabelQueries::invalidate()
{
    m_index.reset();
    m_snapshot.reset();
    prepareSpare();
}

void LabelQueries::prepareSpare()
{
    const size_t needed = m_tracks.tracks().size();
    {
        QMutexLocker lock(&m_spare->mutex);
        if (m_spare->preparing || m_spare->tracks.capacity() >= needed) {
            return;
        }
        m_spare->preparing = true;
    }
    // Touching the pages on the worker keeps the page faults of a large library's first snapshot
    // off the GUI thread; a little headroom lets a few imports in before the next one.
    QThreadPool::globalInstance()->start([spare = m_spare, size = needed + needed / 8] {
        std::vector<labels::FitTrack> buffer(size);
        buffer.clear();
        QMutexLocker lock(&spare->mutex);
        spare->preparing = false;
        if (buffer.capacity() > spare->tracks.capacity()) {
            spare->tracks.swap(buffer);
        }
    });
}

void LabelQueries::ensureIndex()
{
    if (m_index) {
        return;
    }
    QHash<QString, std::vector<int>> index;
    const std::vector<storage::Track>& tracks = m_tracks.tracks();
    for (int row = 0; row < int(tracks.size()); ++row) {
        if (const std::optional<QString>& label = tracks[size_t(row)].label) {
            index[labels::labelKeyUntrimmed(*label)].push_back(row);
        }
    }
    m_index = std::move(index);
}

QStringList LabelQueries::artistsForLabel(const QString& name)
{
    ensureIndex();
    QStringList artists;
    QSet<QString> seen;
    const auto add = [&](const QStringList& names) {
        for (const QString& artist : names) {
            if (!seen.contains(artist.toLower())) {
                seen.insert(artist.toLower());
                artists << artist;
            }
        }
    };
    for (int row : m_index->value(labels::labelKeyUntrimmed(name))) {
        const storage::Track& track = m_tracks.at(row);
        add(storage::splitCommaList(track.artist));
        add(storage::splitCommaList(track.remixers));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(artists.begin(), artists.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return artists;
}

qint64 LabelQueries::trackCountForLabel(const QString& name)
{
    ensureIndex();
    const auto found = m_index->constFind(labels::labelKeyUntrimmed(name));
    return found == m_index->constEnd() ? 0 : qint64(found->size());
}

std::shared_ptr<const labels::RankingSnapshot> LabelQueries::snapshot()
{
    if (!m_snapshot) {
        auto* snapshot = new labels::RankingSnapshot;
        {
            QMutexLocker lock(&m_spare->mutex);
            snapshot->tracks.swap(m_spare->tracks);
        }
        const std::vector<storage::Track>& tracks = m_tracks.tracks();
        snapshot->tracks.clear();
        snapshot->tracks.reserve(tracks.size());
        for (const storage::Track& track : tracks) {
            snapshot->tracks.push_back(labels::FitTrack::of(track));
        }
        // Whoever lets go last (a ranking worker, or this object) hands the buffer back.
        m_snapshot = std::shared_ptr<const labels::RankingSnapshot>(
            snapshot, [spare = m_spare](const labels::RankingSnapshot* done) {
                std::unique_ptr<labels::RankingSnapshot> owned(
                    const_cast<labels::RankingSnapshot*>(done));
                owned->tracks.clear();
                QMutexLocker lock(&spare->mutex);
                if (owned->tracks.capacity() > spare->tracks.capacity()) {
                    spare->tracks.swap(owned->tracks);
                }
            });
        // The next snapshot may come before a ranking lets go of this one's predecessor.
        prepareSpare();
    }
    return m_snapshot;
}

std::vector<labels::FitTrack> LabelQueries::analysedTracksOfLabels(const QStringList& names)
{
    ensureIndex();
    QSet<QString> keys;
    for (const QString& name : names) {
        keys.insert(labels::labelKeyTrimmed(name));
    }
    std::vector<int> rows;
    for (auto group = m_index->constBegin(); group != m_index->constEnd(); ++group) {
        if (keys.contains(group.key().trimmed())) {
            rows.insert(rows.end(), group->begin(), group->end());
        }
    }
    std::sort(rows.begin(), rows.end());
    std::vector<labels::FitTrack> tracks;
    tracks.reserve(rows.size());
    for (int row : rows) {
        const storage::Track& track = m_tracks.at(row);
        if (track.analysisStatus == analysis::AnalysisStatus::Completed) {
            tracks.push_back(labels::FitTrack::of(track));
        }
    }
    return tracks;
}

std::optional<QFuture<std::optional<std::vector<labels::FitScore>>>> LabelQueries::rank(
    const QString& trackId, std::vector<labels::Label> labels,
    labels::ScoringStrictness strictness, CancelToken cancel)
{
    return rank(trackId, std::make_shared<const std::vector<labels::Label>>(std::move(labels)), strictness,
                std::move(cancel));
}

std::optional<QFuture<std::optional<std::vector<labels::FitScore>>>> LabelQueries::rank(
    const QString& trackId, std::shared_ptr<const std::vector<labels::Label>> labels,
    labels::ScoringStrictness strictness, CancelToken cancel)
{
    const storage::Track* track = m_tracks.find(trackId);
    if (!track || !labels) {
        return std::nullopt;
    }
    return QtConcurrent::run(
        &m_worker, [ranker = m_ranker.get(), snapshot = snapshot(),
                     scored = labels::FitTrack::of(*track), labels = std::move(labels), strictness,
                     cancel = std::move(cancel)] {
            return ranker->rank(snapshot, scored, *labels, strictness, cancel);
        });
}

}  // namespace quelto::library
