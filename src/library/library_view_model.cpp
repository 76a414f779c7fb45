#include "library/library_view_model.h"

#include <algorithm>

#include <SQLiteCpp/Database.h>

#include <QFileInfo>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "import/file_name_tags.h"
#include "import/tag_text.h"
#include "library/label_queries.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_texts.h"
#include "library/tag_names.h"
#include "platform/values.h"
#include "storage/record_io.h"
#include "storage/storage_error.h"

namespace quelto::library {

using storage::DbValue;
using storage::Track;
using analysis::AnalysisStatus;

namespace {

const QString kFinishedCondition = QStringLiteral(
    "analysis_status IN ('completed', 'failed', 'unreachable') AND deleted_at IS NULL");
const QString kFinishedOrder = QStringLiteral("created_at ASC");
const QString kTrashedCondition = QStringLiteral("deleted_at IS NOT NULL");
// The most rows a cancel's settled tracks insert into the list per event-loop turn.
constexpr std::size_t kSettledRowsPerTurn = 500;

constexpr const char* kBackfillSql =
    "UPDATE tracks\nSET title=?, artist=?, bpm=?, musical_key=?, year=?, updated_at=?\nWHERE id=?";
const QString kUsedTagsSql = QStringLiteral(
    "SELECT tags.*\nFROM tags\nWHERE EXISTS (\n    SELECT 1 FROM track_tags WHERE "
    "track_tags.tag_id = tags.id\n)\n"
    "ORDER BY tags.name ASC");
const QString kManualPlaylistsSql = QStringLiteral(
    "SELECT * FROM playlists WHERE kind = 'manual' AND deleted_at IS NULL ORDER BY name ASC");
const QString kPlaylistEntriesSql =
    QStringLiteral("SELECT * FROM playlist_tracks ORDER BY position ASC");

// The file name without its last extension ("a.b.mp3" -> "a.b"; ".hidden" stays whole).
QString fileStem(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// The year a folder is named after, as the tag reader guesses it.
std::optional<qint64> folderYear(const QString& filePath)
{
    return import::yearFromFolderName(QFileInfo(QFileInfo(filePath).path()).fileName());
}

// The values of the backfill write of one track, or none when its names tell nothing.
std::optional<std::vector<DbValue>> backfillValues(const Track& track, const QString& now)
{
    const import::FileNameTags parsed = import::parseFileName(fileStem(track.filePath));
    const std::optional<qint64> year = folderYear(track.filePath);
    if (!parsed.title && !parsed.artist && !parsed.bpm && !year) {
        return std::nullopt;
    }
    return std::vector<DbValue>{
        storage::toDbValue(parsed.title),
        storage::toDbValue(parsed.artist),
        storage::toDbValue(track.bpm ? track.bpm : parsed.bpm),
        storage::toDbValue(track.musicalKey ? track.musicalKey : parsed.key),
        storage::toDbValue(track.year ? track.year : year),
        now,
        track.id.value,
    };
}

}  // namespace

LibraryViewModel::LibraryViewModel(LibraryEnvironment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_tracks(new TrackList(this)),
      m_trashedTracks(new TrackList(this)),
      m_labelQueries(new LabelQueries(*m_tracks, m_environment.spectrumCache,
                                      labels::poolSpectrumReader(m_environment.pool), this))
{
    Q_ASSERT(m_environment.pool);
    // One track is analysed at a time; its blocking steps (bookmark, copy, ffmpeg, decoding)
    // run here, never on the GUI thread.
    m_analysisThread.setMaxThreadCount(1);
    m_lockedOut = new storage::LockedOutRetry(this);
    m_analysisRefreshSleep.setSingleShot(true);
    m_analysisRefreshSleep.setTimerType(Qt::PreciseTimer);
    m_analysisRefreshSleep.setInterval(kAnalysisRefreshDebounce);
    connect(&m_analysisRefreshSleep, &QTimer::timeout, this, [this] {
        if (m_analysisRefreshGeneration == m_analysisRefreshSleepGeneration) {
            QCoro::Task<> flush = flushAnalysisRefresh();
            Q_UNUSED(flush);
        }
    });
}

LibraryViewModel::~LibraryViewModel() { m_analysisThread.waitForDone(); }

void LibraryViewModel::setAnalysisWorker(analysis::AnalysisWorker* worker) { m_worker = worker; }

void LibraryViewModel::setStatusOverride(const std::optional<QString>& text)
{
    if (m_statusOverride != text) {
        m_statusOverride = text;
        Q_EMIT statusOverrideChanged();
    }
}

void LibraryViewModel::setReachabilityAlert(const std::optional<ReachabilityAlert>& alert)
{
    if (m_reachabilityAlert != alert) {
        m_reachabilityAlert = alert;
        Q_EMIT reachabilityAlertChanged();
    }
}

void LibraryViewModel::setAnalysisInFlight(bool inFlight)
{
    if (m_isAnalysisInFlight != inFlight) {
        m_isAnalysisInFlight = inFlight;
        Q_EMIT analysisInFlightChanged(inFlight);
    }
}

QString LibraryViewModel::displayName(const QString& trackId) const
{
    const Track* track = m_tracks->find(trackId);
    return track && track->title ? *track->title : trackId;
}

void LibraryViewModel::publishTracks(PreparedTracks live, PreparedTracks trashed)
{
    m_tracks->replaceAllPrepared(std::move(live));
    m_trashedTracks->replaceAllPrepared(std::move(trashed));
}

void LibraryViewModel::reportLoadFailure(LockedOutLoad load, const QString& stage,
                                         const Error& error)
{
    if (m_lockedOut->failed(static_cast<int>(load), error,
                            [this, load] { retryLockedOutLoad(load); })) {
        Logger::database().logError(stage, error);
    }
}

void LibraryViewModel::retryLockedOutLoad(LockedOutLoad load)
{
    switch (load) {
    case LockedOutLoad::Tags: {
        auto running = reloadTags();
        Q_UNUSED(running);
        break;
    }
    case LockedOutLoad::MetadataBackfill: {
        auto running = backfillMetadata();
        Q_UNUSED(running);
        break;
    }
    case LockedOutLoad::OrphanLabelPrune: {
        auto running = pruneOrphanLabels();
        Q_UNUSED(running);
        break;
    }
    }
}

// --- launch loads ---

QCoro::Task<> LibraryViewModel::runLaunchLoads()
{
    OperationScope scope(*this);
    co_await recoverInterruptedAnalyses();
    co_await reloadTracks();
    co_await backfillMetadata();
    co_await reloadTags();
    co_await reloadPlaylists();
    co_await pruneOrphanLabels();
}

namespace {

// Whether the tags read are those published, field by field and in the same order.
bool sameTags(const std::vector<storage::Tag>& read, const std::vector<storage::Tag>& published)
{
    return std::equal(read.begin(), read.end(), published.begin(), published.end(),
                      [](const storage::Tag& a, const storage::Tag& b) { return a.encode() == b.encode(); });
}

// Whether the links read are exactly those of the published map (links are unique per track and
// tag, so equal counts and every link found mean equal maps).
bool sameLinks(const std::vector<storage::TrackTag>& read, const QHash<QString, QSet<QString>>& published)
{
    qsizetype publishedLinks = 0;
    for (const QSet<QString>& tags : published) {
        publishedLinks += tags.size();
    }
    if (publishedLinks != static_cast<qsizetype>(read.size())) {
        return false;
    }
    return std::all_of(read.begin(), read.end(), [&published](const storage::TrackTag& link) {
        const auto tags = published.constFind(link.trackId.value);
        return tags != published.constEnd() && tags->contains(link.tagId.value);
    });
}

// Both lists read whole, each made ready off the GUI thread.
struct WholeLists {
    PreparedTracks live;
    PreparedTracks trashed;
};

// The rows are read on several readers at once (ReadParts). The lists' listeners make their
// keys and indexes on the reader's thread too, so that publishing a whole library costs the GUI
// thread only the swap.
Result<WholeLists> readWholeLists(SQLite::Database& db, storage::ReadParts& parts,
                                  const PrepareJobs& liveJobs, const PrepareJobs& trashJobs)
{
    auto live = Track::fetchLightOrdered(db, kFinishedCondition, kFinishedOrder, &parts);
    if (!live) {
        return fail(live.error());
    }
    auto trashed = Track::fetchLightOrdered(db, kTrashedCondition, QStringLiteral("deleted_at DESC"), &parts);
    if (!trashed) {
        return fail(trashed.error());
    }
    return WholeLists{TrackList::prepare(std::move(*live), liveJobs),
                      TrackList::prepare(std::move(*trashed), trashJobs)};
}

// Reads the rows of one list again against its snapshot; none when the reads in parts did not
// see the same rows (another program wrote meanwhile).
Result<std::optional<TrackListSteps>> rereadList(SQLite::Database& db, storage::ReadParts& parts,
                                                 const QString& condition, const QString& orderBy,
                                                 const TrackListSnapshot& snapshot)
{
    TrackListReread rows(snapshot, LibraryViewModel::kMostRowsRefreshed);
    const auto read = Track::visitLightOrdered(
        db, condition, orderBy, &parts, [&rows](std::size_t count) { rows.count(count); },
        [&rows](std::size_t place, Track&& track) { rows.take(place, std::move(track)); });
    if (!read) {
        return fail(read.error());
    }
    return *read ? rows.steps() : std::nullopt;
}

}  // namespace

QCoro::Task<> LibraryViewModel::reloadTracks()
{
    OperationScope scope(*this);
    // A reload that finds most rows as they were (after a cancelled analysis, a move to Recently
    // Deleted, the main window's reload of everything) publishes only the rows that changed:
    // made whole, the new lists were a second copy of the library, 150 MB at 50,000 tracks, for
    // as long as the read took. A first load, or many changes, are made whole.
    if (m_tracks->isEmpty() && m_trashedTracks->isEmpty()) {
        co_await reloadWholeTracks();
        co_return;
    }
    cancelAnalysisRefresh();
    struct Reread {
        std::optional<TrackListSteps> live;
        std::optional<TrackListSteps> trashed;
        std::optional<WholeLists> whole;
    };
    auto read = awaitOn(this, m_environment.pool->readInPartsAsync(
                                  [live = m_tracks->snapshot(), trashed = m_trashedTracks->snapshot(),
                                   liveJobs = m_tracks->prepareJobs(), trashJobs = m_trashedTracks->prepareJobs()](
                                      SQLite::Database& db, storage::ReadParts& parts) -> Result<Reread> {
        Reread reread;
        auto liveSteps = rereadList(db, parts, kFinishedCondition, kFinishedOrder, live);
        if (!liveSteps) {
            return fail(liveSteps.error());
        }
        if (*liveSteps) {
            auto trashSteps =
                rereadList(db, parts, kTrashedCondition, QStringLiteral("deleted_at DESC"), trashed);
            if (!trashSteps) {
                return fail(trashSteps.error());
            }
            reread.live = std::move(*liveSteps);
            reread.trashed = std::move(*trashSteps);
        }
        if (!reread.live || !reread.trashed) {
            reread.live.reset();
            auto whole = readWholeLists(db, parts, liveJobs, trashJobs);
            if (!whole) {
                return fail(whole.error());
            }
            reread.whole = std::move(*whole);
        }
        return reread;
    }));
    Result<Reread> reread = co_await read;
    if (!reread) {
        Logger::database().logError(texts::kStageTracksLoad, reread.error());
    } else if (reread->whole) {
        publishTracks(std::move(reread->whole->live), std::move(reread->whole->trashed));
        co_await refreshAnalysisInFlight();
    } else if (m_tracks->changeCount() != reread->live->fromChanges ||
               m_trashedTracks->changeCount() != reread->trashed->fromChanges) {
        // A list changed while it was read: the steps no longer fit it.
        co_await reloadWholeTracks();
        co_return;
    } else {
        m_tracks->applySteps(std::move(*reread->live));
        m_trashedTracks->applySteps(std::move(*reread->trashed));
        co_await refreshAnalysisInFlight();
    }
    if (!m_didInitialLoad) {
        m_didInitialLoad = true;
        Q_EMIT didInitialLoadChanged();
    }
}

namespace {

// The steps that bring a list (`listedIds`, by row) to the list a whole load gives, when only
// the rows `changed` and `deleted` name (and any analysis result whose refresh was dropped, or
// appended at the end of the list) differ from it; read off the GUI thread by ids, with only
// the rows that come or change read whole. The listed rows that the whole load keeps in their
// order stay; every other row goes and comes at its place, a listed one that did not change
// taken from the list.
Result<TrackListSteps> settledSteps(SQLite::Database& db, const QStringList& listedIds,
                                    const QStringList& changed)
{
    QHash<QString, int> rowOf;
    rowOf.reserve(listedIds.size());
    for (int row = 0; row < listedIds.size(); ++row) {
        rowOf.insert(listedIds.at(row), row);
    }
    const QSet<QString> changedIds(changed.cbegin(), changed.cend());
    // The whole load's own order of the rows (its query, with the id beside).
    SQLite::Statement order(db, QStringLiteral("SELECT rowid AS row_key, id FROM tracks WHERE %1 ORDER BY %2")
                                    .arg(kFinishedCondition, kFinishedOrder)
                                    .toStdString());
    QStringList idAt;
    std::vector<int> oldRowAt;
    while (order.executeStep()) {
        idAt.append(storage::text(order.getColumn(1)));
        oldRowAt.push_back(rowOf.value(idAt.back(), -1));
    }
    std::vector<char> placeStays;
    std::vector<char> rowStays;
    keptInOrder(oldRowAt, static_cast<std::size_t>(listedIds.size()), placeStays, rowStays);
    // The rows to read whole: the changed ones the new list holds, and the new ones.
    std::vector<storage::TrackId> ids;
    for (qsizetype place = 0; place < idAt.size(); ++place) {
        if (changedIds.contains(idAt.at(place)) || oldRowAt[static_cast<size_t>(place)] < 0) {
            ids.push_back(storage::TrackId{idAt.at(place)});
        }
    }
    auto rows = Track::fetchLightByIds(db, ids);
    if (!rows) {
        return fail(rows.error());
    }
    QHash<QString, Track*> readRow;
    for (Track& row : *rows) {
        readRow.insert(row.id.value, &row);
    }
    TrackListSteps steps;
    for (size_t row = 0; row < rowStays.size(); ++row) {
        if (!rowStays[row]) {
            steps.removedRows.push_back(static_cast<int>(row));
        }
    }
    for (qsizetype place = 0; place < idAt.size(); ++place) {
        Track* read = readRow.value(idAt.at(place));
        const int oldRow = oldRowAt[static_cast<size_t>(place)];
        if (placeStays[static_cast<size_t>(place)]) {
            if (read) {
                steps.replaced.push_back(std::move(*read));
            }
            continue;
        }
        TrackListSteps::Coming coming;
        coming.place = static_cast<int>(place);
        if (read) {
            // Hashed here rather than by the next reload's snapshot, on the GUI thread.
            coming.hash = read->contentHash();
            coming.track = std::move(*read);
        } else if (oldRow >= 0) {
            coming.oldRow = oldRow;
        } else {
            return fail(QStringLiteral("database"), 0, QStringLiteral("track %1 was not read").arg(idAt.at(place)));
        }
        steps.inserted.push_back(std::move(coming));
    }
    return steps;
}

}  // namespace

QCoro::Task<> LibraryViewModel::takeSettledTracks(QStringList changed, QStringList deleted)
{
    OperationScope scope(*this);
    const quint64 changes = m_tracks->changeCount();
    QStringList listedIds;
    listedIds.reserve(m_tracks->size());
    for (const Track& track : m_tracks->tracks()) {
        listedIds.append(track.id.value);
    }
    auto read = readDb([listedIds = std::move(listedIds), changed](SQLite::Database& db) {
        return settledSteps(db, listedIds, changed);
    });
    Result<TrackListSteps> steps = co_await read;
    if (!steps) {
        Logger::database().logError(texts::kStageTracksLoad, steps.error());
    }
    bool inStep = steps && m_tracks->changeCount() == changes;
    if (inStep) {
        for (const TrackListSteps::Coming& row : steps->inserted) {
            inStep = inStep && (!row.track || !m_trashedTracks->contains(row.track->id.value));
        }
    }
    if (!inStep) {
        // The list changed meanwhile (or the read failed): it is read again.
        co_await reloadTracks();
        co_return;
    }
    if (m_environment.forgetCachedSound) {
        // Each track once: the rows read again are mostly the changed ones.
        QSet<QString> forgotten(changed.cbegin(), changed.cend());
        forgotten.unite(QSet<QString>(deleted.cbegin(), deleted.cend()));
        for (const TrackListSteps::Coming& row : steps->inserted) {
            if (row.track) {
                forgotten.insert(row.track->id.value);
            }
        }
        for (const QString& id : std::as_const(forgotten)) {
            m_environment.forgetCachedSound(id);
        }
    }
    steps->fromChanges = changes;
    // A block of thousands (a cancelled import of a whole folder) comes a few hundred rows per
    // event-loop turn: its listeners' work for all of them at once held the window.
    while (true) {
        if (!m_tracks->applyStepsInPart(*steps, kSettledRowsPerTurn)) {
            // The list changed between two parts: the settled rows are taken again from the
            // list as it is now (the rows already in it compare as they are), still by their
            // ids, never by a read of the whole library.
            co_await takeSettledTracks(std::move(changed), std::move(deleted));
            co_return;
        }
        if (steps->insertedDone == steps->inserted.size()) {
            co_return;
        }
        co_await sleepOn(this, std::chrono::milliseconds(0));
    }
}

QCoro::Task<> LibraryViewModel::reloadWholeTracks()
{
    OperationScope scope(*this);
    cancelAnalysisRefresh();
    auto read = awaitOn(this, m_environment.pool->readInPartsAsync(
                                  [liveJobs = m_tracks->prepareJobs(), trashJobs = m_trashedTracks->prepareJobs()](
                                      SQLite::Database& db, storage::ReadParts& parts) -> Result<WholeLists> {
        return readWholeLists(db, parts, liveJobs, trashJobs);
    }));
    Result<WholeLists> lists = co_await read;
    if (lists) {
        publishTracks(std::move(lists->live), std::move(lists->trashed));
        co_await refreshAnalysisInFlight();
    } else {
        Logger::database().logError(texts::kStageTracksLoad, lists.error());
    }
    if (!m_didInitialLoad) {
        m_didInitialLoad = true;
        Q_EMIT didInitialLoadChanged();
    }
}

QCoro::Task<> LibraryViewModel::backfillMetadata()
{
    OperationScope scope(*this);
    std::vector<Track> candidates;
    for (const Track& track : m_tracks->tracks()) {
        if (!track.title && !track.artist) {
            candidates.push_back(track);
        }
    }
    const QString now = isoNow();
    bool wroteAny = false;
    bool lockedOut = false;
    for (const Track& track : candidates) {
        const std::optional<std::vector<DbValue>> values = backfillValues(track, now);
        if (!values) {
            continue;
        }
        auto write =
            writeDb([values](SQLite::Database& db) { execute(db, kBackfillSql, *values); });
        const Result<void> written = co_await write;
        if (written) {
            wroteAny = true;
            continue;
        }
        reportLoadFailure(LockedOutLoad::MetadataBackfill, texts::kStageMetadataBackfill,
                          written.error());
        // Every later write would wait as long and fail the same: the rest runs again later.
        if (storage::isLockError(written.error())) {
            lockedOut = true;
            break;
        }
    }
    if (!lockedOut) {
        m_lockedOut->wentThrough(static_cast<int>(LockedOutLoad::MetadataBackfill));
    }
    if (wroteAny) {
        co_await reloadTracks();
    }
}

QCoro::Task<> LibraryViewModel::reloadTags()
{
    OperationScope scope(*this);
    auto sweep = writeDb([](SQLite::Database& db) { execute(db, sql::kDeleteUnusedTags); });
    const Result<void> swept = co_await sweep;
    if (!swept) {
        reportLoadFailure(LockedOutLoad::Tags, texts::kStageTagsLoad, swept.error());
        co_return;
    }
    // Tags and links from one snapshot, so that every link names a listed tag; the map of a
    // whole library's links is built there too, off the GUI thread. Tags and links found as
    // they are published (the main window reloads everything after many changes that touch no
    // tag) keep what is published: a second map of a whole library's links, a set per track,
    // took tens of megabytes for as long as the two lived.
    struct TagState {
        std::vector<storage::Tag> tags;
        QHash<QString, QSet<QString>> map;
        std::vector<int> useCounts;
        bool unchanged = false;
    };
    auto read = readDb([publishedTags = m_allTags, publishedMap = m_trackTagMap](
                           SQLite::Database& db) -> Result<TagState> {
        auto tags = storage::queryRecords<storage::Tag>(db, kUsedTagsSql);
        if (!tags) {
            return fail(tags.error());
        }
        auto links = storage::TrackTag::fetchAll(db);
        if (!links) {
            return fail(links.error());
        }
        if (!publishedTags.empty() && sameTags(*tags, publishedTags) && sameLinks(*links, publishedMap)) {
            return TagState{{}, {}, {}, true};
        }
        QHash<QString, QSet<QString>> map;
        for (const storage::TrackTag& link : *links) {
            map[link.trackId.value].insert(link.tagId.value);
        }
        std::vector<int> useCounts = library::tagUseCounts(*tags, map);
        return TagState{std::move(*tags), std::move(map), std::move(useCounts)};
    });
    Result<TagState> state = co_await read;
    if (!state) {
        reportLoadFailure(LockedOutLoad::Tags, texts::kStageTagsLoad, state.error());
        co_return;
    }
    m_lockedOut->wentThrough(static_cast<int>(LockedOutLoad::Tags));
    if (state->unchanged) {
        co_return;
    }
    m_allTags = std::move(state->tags);
    m_trackTagMap = std::move(state->map);
    m_tagUseCounts = std::move(state->useCounts);
    Q_EMIT tagsChanged();
}

QCoro::Task<> LibraryViewModel::reloadPlaylists()
{
    OperationScope scope(*this);
    // Playlists and their entries from one snapshot, published together.
    struct PlaylistState {
        std::vector<storage::Playlist> playlists;
        std::vector<storage::PlaylistTrack> entries;
    };
    auto read = readDb([](SQLite::Database& db) -> Result<PlaylistState> {
        auto playlists = storage::queryRecords<storage::Playlist>(db, kManualPlaylistsSql);
        if (!playlists) {
            return fail(playlists.error());
        }
        auto entries = storage::queryRecords<storage::PlaylistTrack>(db, kPlaylistEntriesSql);
        if (!entries) {
            return fail(entries.error());
        }
        return PlaylistState{std::move(*playlists), std::move(*entries)};
    });
    Result<PlaylistState> state = co_await read;
    if (!state) {
        Logger::database().logError(texts::kStagePlaylistsLoad, state.error());
        co_return;
    }
    QHash<QString, QStringList> map;
    for (const storage::PlaylistTrack& entry : state->entries) {
        map[entry.playlistId.value].append(entry.trackId.value);
    }
    m_allPlaylists = std::move(state->playlists);
    m_playlistTrackMap = std::move(map);
    Q_EMIT playlistsChanged();
}

QCoro::Task<qint64> LibraryViewModel::pruneOrphanLabels()
{
    OperationScope scope(*this);
    const int key = static_cast<int>(LockedOutLoad::OrphanLabelPrune);
    const bool late = m_lockedOut->isKeptOut(key);
    auto prune = writeDb([](SQLite::Database& db) { return deleteOrphanLabels(db); });
    const Result<int> deleted = co_await prune;
    if (!deleted) {
        reportLoadFailure(LockedOutLoad::OrphanLabelPrune, texts::kStageOrphanLabelPrune,
                          deleted.error());
        co_return 0;
    }
    m_lockedOut->wentThrough(key);
    if (late && *deleted > 0) {
        Q_EMIT orphanLabelsPruned();
    }
    co_return *deleted;
}

}  // namespace quelto::library
