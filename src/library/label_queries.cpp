#include "library/label_queries.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "labels/label_keys.h"
#include "library/track_list.h"
#include "platform/free_elsewhere.h"
#include "platform/values.h"

namespace quelto::library {

namespace {

using Snapshot = labels::RankingSnapshot;

// How long a turn of the GUI thread may spend preparing the next snapshot while nobody waits
// for it. Whole chunks were too coarse: one chunk of fresh memory took 20 ms on a busy machine.
constexpr qint64 kWarmBudgetNs = 3'000'000;
// Rows prepared between two looks at the clock.
constexpr size_t kWarmRowsBetweenLooks = 64;
// The quiet after a change of the list's rows before that work starts: an import changes it
// many times a second.
constexpr int kWarmDelayMs = 500;

size_t chunkCountOf(size_t rows) { return (rows + Snapshot::kChunkRows - 1) / Snapshot::kChunkRows; }

// The rows of chunk number `chunk`: [first, end).
std::pair<size_t, size_t> rowsOfChunk(size_t chunk, size_t rowCount)
{
    const size_t first = chunk * Snapshot::kChunkRows;
    return {first, std::min(first + Snapshot::kChunkRows, rowCount)};
}

void appendRows(Snapshot::Chunk& rows, const std::vector<storage::Track>& tracks, size_t from, size_t end)
{
    for (size_t row = from; row < end; ++row) {
        rows.push_back(labels::FitTrack::of(tracks[row]));
    }
}

std::shared_ptr<const Snapshot::Chunk> chunkOf(const std::vector<storage::Track>& tracks, size_t chunk)
{
    const auto [first, end] = rowsOfChunk(chunk, tracks.size());
    auto rows = std::make_shared<Snapshot::Chunk>();
    rows->reserve(end - first);
    appendRows(*rows, tracks, first, end);
    return rows;
}

}  // namespace

LabelQueries::LabelQueries(const TrackList& tracks, labels::SpectrumCache* cache,
                           labels::SpectrumBatchReader read, QObject* parent)
    : QObject(parent),
      m_tracks(tracks),
      m_ranker(std::make_unique<labels::LabelRanker>(cache, std::move(read)))
{
    m_worker.setMaxThreadCount(1);
    connect(&tracks, &TrackList::modelReset, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Tracks appended at the end (an analysis result, an import) leave the rows before them
        // where they were: only the chunks from the first new row are taken again, and no
        // snapshot of the whole library is warmed up per result.
        if (last + 1 != m_tracks.size()) {
            invalidate();
            return;
        }
        dropSnapshot();
        m_index.rowsAppended(m_tracks.tracks(), first);
        if (m_allRowsChanged) {
            // No snapshot to share chunks with: the chunks made ahead before the new rows stay.
            keepWarmChunksBefore(first);
            return;
        }
        m_changedRows.emplace_back(first, last);
    });
    connect(&tracks, &TrackList::rowsRemoved, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::rowsMoved, this, &LabelQueries::invalidate);
    connect(&tracks, &TrackList::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.isValid() && bottomRight.isValid()) {
                    dropSnapshot();
                    // A batch spans more rows than it replaced: only its own rows are stale.
                    m_tracks.forEachChangedRow(topLeft.row(), bottomRight.row(), [this](int row) {
                        m_changedRows.emplace_back(row, row);
                        m_index.rowChanged(m_tracks.tracks(), row);
                    });
                    keepWarmChunksBefore(topLeft.row());
                } else {
                    invalidate();
                }
            });
    m_warmTimer.setSingleShot(true);
    connect(&m_warmTimer, &QTimer::timeout, this, &LabelQueries::warmSnapshot);
    m_indexTimer.setSingleShot(true);
    connect(&m_indexTimer, &QTimer::timeout, this, [this] {
        if (!m_index.build(m_tracks.tracks(), kWarmBudgetNs)) {
            m_indexTimer.start(0);
        }
    });
}

LabelQueries::~LabelQueries() { m_worker.waitForDone(); }

void LabelQueries::invalidate()
{
    dropSnapshot();
    // Rows removed, moved or inserted before others renumber the rows after them: the index is
    // made again, in idle turns unless a query needs it first.
    freeOn(m_worker, m_index.takeGroups());
    m_indexTimer.start(kWarmDelayMs);
    m_allRowsChanged = true;
    if (!m_warmChunks.empty()) {
        freeOn(m_worker, std::exchange(m_warmChunks, {}));
    }
    if (m_warmPartial) {
        freeOn(m_worker, std::exchange(m_warmPartial, nullptr));
    }
    m_warmTimer.start(kWarmDelayMs);
}

// What a change makes stale is let go of on the worker: a snapshot's chunks are tens of
// thousands of rows to free.
void LabelQueries::dropSnapshot()
{
    // Only a last reference frees anything: the snapshot is mostly kept as the last one too.
    if (m_snapshot.use_count() == 1) {
        freeOn(m_worker, std::move(m_snapshot));
    }
    m_snapshot.reset();
}

void LabelQueries::keepWarmChunksBefore(int row)
{
    const size_t kept = std::min(m_warmChunks.size(), size_t(std::max(row, 0)) / Snapshot::kChunkRows);
    const bool trimmed = kept < m_warmChunks.size() || m_warmPartial;
    if (kept < m_warmChunks.size()) {
        std::vector<std::shared_ptr<const Snapshot::Chunk>> stale(
            std::make_move_iterator(m_warmChunks.begin() + std::ptrdiff_t(kept)),
            std::make_move_iterator(m_warmChunks.end()));
        m_warmChunks.resize(kept);
        freeOn(m_worker, std::move(stale));
    }
    if (m_warmPartial) {
        freeOn(m_worker, std::exchange(m_warmPartial, nullptr));
    }
    // The rest is made again in idle turns, unless the last snapshot stands for it.
    if (trimmed && m_allRowsChanged && !m_warmTimer.isActive()) {
        m_warmTimer.start(kWarmDelayMs);
    }
}

// After the rows changed, the next snapshot is made a few chunks per turn while the GUI thread
// is idle, so the ranking that asks for it does not stall the window for a whole library.
void LabelQueries::warmSnapshot()
{
    if (m_snapshot || !m_allRowsChanged) {
        return;  // taken already, or only a few chunks to take again
    }
    const std::vector<storage::Track>& tracks = m_tracks.tracks();
    const size_t chunkCount = chunkCountOf(tracks.size());
    QElapsedTimer turn;
    turn.start();
    while (m_warmChunks.size() < chunkCount && turn.nsecsElapsed() < kWarmBudgetNs) {
        // The chunk under way is filled a few rows at a time; a full one joins the others.
        const auto [first, end] = rowsOfChunk(m_warmChunks.size(), tracks.size());
        if (!m_warmPartial) {
            m_warmPartial = std::make_shared<Snapshot::Chunk>();
            m_warmPartial->reserve(end - first);
        }
        const size_t from = first + m_warmPartial->size();
        appendRows(*m_warmPartial, tracks, from, std::min(end, from + kWarmRowsBetweenLooks));
        if (first + m_warmPartial->size() == end) {
            m_warmChunks.push_back(std::exchange(m_warmPartial, nullptr));
        }
    }
    if (m_warmChunks.size() < chunkCount) {
        m_warmTimer.start(0);
    }
}

void LabelQueries::ensureIndex()
{
    if (!m_index.complete(m_tracks.tracks())) {
        m_indexTimer.stop();
        m_index.build(m_tracks.tracks());
    }
}

QStringList LabelQueries::artistsForLabel(const QString& name)
{
    ensureIndex();
    QStringList artists;
    QSet<QString> seen;
    const auto add = [&](const QStringList& names) {
        for (const QString& artist : names) {
            const QString folded = foldCase(artist);
            if (!seen.contains(folded)) {
                seen.insert(folded);
                artists << artist;
            }
        }
    };
    for (int row : m_index.rowsOf(labels::labelKeyUntrimmed(name))) {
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
    return qint64(m_index.rowsOf(labels::labelKeyUntrimmed(name)).size());
}

std::shared_ptr<const labels::RankingSnapshot> LabelQueries::snapshot()
{
    if (m_snapshot) {
        return m_snapshot;
    }
    const std::vector<storage::Track>& tracks = m_tracks.tracks();
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->rowCount = tracks.size();
    const size_t chunkCount = chunkCountOf(tracks.size());
    // The last snapshot stands for the rows it held, which rows appended since follow.
    const bool reuse = !m_allRowsChanged && m_lastSnapshot && m_lastSnapshot->size() <= tracks.size();
    // Rows changed in place or appended since the last snapshot: only their chunks are taken
    // again (and the chunks past the last snapshot's).
    std::vector<bool> stale(chunkCount, !reuse);
    if (reuse) {
        for (size_t chunk = m_lastSnapshot->chunks.size(); chunk < chunkCount; ++chunk) {
            stale[chunk] = true;
        }
        for (const auto& [first, last] : m_changedRows) {
            for (size_t chunk = size_t(first) / Snapshot::kChunkRows;
                 chunk <= size_t(last) / Snapshot::kChunkRows && chunk < chunkCount; ++chunk) {
                stale[chunk] = true;
            }
        }
    }
    snapshot->chunks.reserve(chunkCount);
    for (size_t chunk = 0; chunk < chunkCount; ++chunk) {
        if (!stale[chunk]) {
            snapshot->chunks.push_back(m_lastSnapshot->chunks[chunk]);
        } else if (!reuse && chunk < m_warmChunks.size()) {
            snapshot->chunks.push_back(m_warmChunks[chunk]);
        } else {
            snapshot->chunks.push_back(chunkOf(tracks, chunk));
        }
    }
    m_changedRows.clear();
    m_allRowsChanged = false;
    m_warmChunks.clear();  // held by the snapshot now
    if (m_warmPartial) {
        freeOn(m_worker, std::exchange(m_warmPartial, nullptr));
    }
    m_warmTimer.stop();
    m_snapshot = snapshot;
    if (m_lastSnapshot.use_count() == 1) {
        freeOn(m_worker, std::exchange(m_lastSnapshot, nullptr));  // its chunks no longer shared
    }
    m_lastSnapshot = std::move(snapshot);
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
    const QHash<QString, std::vector<int>>& groups = m_index.groups();
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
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
