#include "inspector/track_inspector_model.h"

#include <QPointer>
#include <algorithm>
#include <iterator>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>

#include "import/bookmark_resolver.h"
#include "inspector/label_matches.h"
#include "labels/labels_view_model.h"
#include "labels/spectrum_loader.h"
#include "labels/reference_curve_store.h"
#include "library/library_view_model.h"
#include "platform/context_await.h"
#include "platform/deadline.h"
#include "platform/logger.h"
#include "storage/artwork_cache.h"
#include "storage/database_pool.h"

namespace quelto::inspector {

using storage::Track;

namespace {

// What the shown track's fit scores read of its row (its label, genre, tempo, loudness and
// status) and its spectrum, by the band shares every new spectrum comes with.
QString scoredFigures(const Track& track)
{
    const auto number = [](const std::optional<double>& value) {
        return value ? QString::number(*value, 'g', 17) : QString();
    };
    return QStringList{track.label.value_or(QString()),
                       track.genre.value_or(QString()),
                       number(track.bpm),
                       number(track.lufsIntegrated),
                       analysis::analysisStatusText(track.analysisStatus),
                       number(track.bandLow),
                       number(track.bandMid),
                       number(track.bandHigh)}
        .join(u'|');
}

}  // namespace

std::optional<QString> locateWithin(std::chrono::milliseconds deadline, std::function<std::optional<QString>()> locate)
{
    // The lookup runs on a thread of its own: a volume that never answers keeps that thread,
    // not one of the pool's, and the caller gives up at the deadline.
    Result<std::optional<QString>> found = import::Deadline::run<std::optional<QString>>(
        deadline, [locate = std::move(locate)](const CancelToken&) -> Result<std::optional<QString>> {
            return locate();
        });
    if (!found) {
        Logger::bookmarks().notice(QStringLiteral("locating a track's file gave up: %1").arg(found.error().message));
        return std::nullopt;
    }
    return *found;
}

TrackInspectorModel::TrackInspectorModel(Links links, QObject* parent)
    : QObject(parent), m_links(std::move(links))
{
    if (!m_links.fetchHeavy && m_links.pool) {
        std::shared_ptr<storage::DatabasePool> pool = m_links.pool;
        m_links.fetchHeavy = [pool](const QString& trackId) {
            return Track::fetchHeavyColumns(*pool, storage::TrackId{trackId});
        };
    }
    if (!m_links.decodeArtwork) {
        m_links.decodeArtwork = [](const QString& path, const QSize& pixels) {
            return library::decodeArtworkFileAsync(path, pixels);
        };
    }
    if (!m_links.fetchCustomCurves && m_links.pool) {
        std::shared_ptr<storage::DatabasePool> pool = m_links.pool;
        m_links.fetchCustomCurves = [pool] {
            return pool->readAsync([](SQLite::Database& db) { return labels::curve_rows::fetchCustomCurves(db); });
        };
    }
    if (!m_links.locateFile && m_links.pool) {
        std::shared_ptr<storage::DatabasePool> pool = m_links.pool;
        m_links.locateFile = [pool](const QString& trackId, const std::optional<QByteArray>& rowBookmark) {
            return QtConcurrent::run([pool, trackId, rowBookmark]() -> std::optional<QString> {
                return locateWithin(kLocateFileDeadline, [pool, trackId, rowBookmark]() -> std::optional<QString> {
                    const std::optional<QByteArray> bookmark =
                        rowBookmark ? rowBookmark : Track::loadBookmark(*pool, storage::TrackId{trackId});
                    if (!bookmark) {
                        return std::nullopt;
                    }
                    // No fallback to the stored path: a bookmark that leads nowhere means missing.
                    const auto found = import::BookmarkResolver().resolveOnce(*bookmark);
                    return found ? std::optional<QString>(*found) : std::nullopt;
                });
            });
        };
    }
    m_notesTimer.setSingleShot(true);
    m_notesTimer.setInterval(kNotesAutosaveDelay);
    connect(&m_notesTimer, &QTimer::timeout, this, [this] {
        if (m_hasTrack && m_draft.id == m_track.id) {
            saveNotesAndLinks(m_draft);
        }
    });
    if (m_links.labels) {
        connect(m_links.labels, &labels::LabelsViewModel::labelsChanged, this, [this] { m_sharedLabels.reset(); });
        // The suggestions count the whole library: with no track shown they wait for the
        // first one, which works them out anyway.
        connect(m_links.labels, &labels::LabelsViewModel::labelsChanged, this, [this] {
            ++m_labelsVersion;
            if (!m_hasTrack) {
                m_suggestionsStale = true;
            } else {
                // Only the label names are taken again: the tracks' part follows list changes
                // at the next switch, as it does without a labels change.
                m_suggestions.labels = labelSuggestions(labelNames(), suggestionCollator());
                Q_EMIT suggestionsChanged();
            }
        });
        connect(m_links.labels, &labels::LabelsViewModel::labelsChanged, this,
                &TrackInspectorModel::followRankingKey);
    }
    if (m_links.library) {
        connect(m_links.library, &library::LibraryViewModel::tagsChanged, this,
                &TrackInspectorModel::refreshTags);
        // The ranking key counts the library's tracks: followed once per turn, as a reload
        // inserts and removes its rows run by run (a cancelled run's return, hundreds of runs).
        const library::TrackList* list = &m_links.library->tracks();
        const auto followLater = [this] {
            if (!std::exchange(m_rankingKeyQueued, true)) {
                QMetaObject::invokeMethod(this, [this] {
                    m_rankingKeyQueued = false;
                    followRankingKey();
                }, Qt::QueuedConnection);
            }
        };
        connect(list, &QAbstractItemModel::rowsInserted, this, followLater);
        connect(list, &QAbstractItemModel::rowsRemoved, this, followLater);
        connect(list, &QAbstractItemModel::modelReset, this, followLater);
        // The suggestions come from every track: made again at the next switch only when the
        // list changed meanwhile, not on each switch (a pass over 50,000 tracks with sorting).
        const auto listChanged = [this] { m_suggestionsStale = true; };
        connect(list, &QAbstractItemModel::dataChanged, this, listChanged);
        connect(list, &QAbstractItemModel::rowsInserted, this, listChanged);
        connect(list, &QAbstractItemModel::rowsRemoved, this, listChanged);
        connect(list, &QAbstractItemModel::modelReset, this, listChanged);
    }
    reloadCustomCurves();
}

TrackInspectorModel::~TrackInspectorModel()
{
    if (m_notesTimer.isActive()) {
        flushNotesAutosave();
    }
}

void TrackInspectorModel::setTrack(const Track& track)
{
    if (!m_hasTrack || track.id != m_track.id) {
        resetForNewTrack(track);
        return;
    }
    // Every write of the row changes what it holds, even one within the second of the last.
    const quint64 content = track.contentHash();
    const bool keyChanged = content != m_trackContent;
    const Track base = m_track;
    m_track = track;
    m_trackContent = content;
    followRepublishedRow(m_draft, base, track);
    Q_EMIT trackRepublished();
    Q_EMIT draftReset(true);
    Q_EMIT draftChanged();
    if (keyChanged) {
        startHydration();
        followRankingKey();
    }
}

void TrackInspectorModel::resetForNewTrack(const Track& track)
{
    if (m_hasTrack) {
        flushNotesAutosave();
    }
    m_hasTrack = true;
    m_track = track;
    m_trackContent = track.contentHash();
    m_draft = track;
    m_heavy.reset();
    m_artwork = QImage();
    m_linksExpanded = anyLinkSet(track);
    m_curveOverride.reset();
    m_matches.clear();
    ++m_profileGeneration;
    if (m_suggestionsStale) {
        refreshSuggestions();
    }
    refreshTags();
    Q_EMIT trackSwitched();
    Q_EMIT draftReset(false);
    Q_EMIT draftChanged();
    Q_EMIT heavyTrackChanged();
    Q_EMIT artworkChanged();
    Q_EMIT linksExpandedChanged();
    Q_EMIT curveChanged();
    Q_EMIT labelMatchesChanged();
    startHydration();
    followRankingKey();
}

void TrackInspectorModel::startHydration()
{
    const quint64 generation = ++m_hydrationGeneration;
    auto running = hydrate(hydrationKey(), generation);
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::hydrate(HydrationKey key, quint64 generation)
{
    ++m_inFlight;
    if (m_links.fetchHeavy) {
        auto fetch = awaitOn(this, m_links.fetchHeavy(key.id));
        std::optional<Track> row = co_await fetch;
        if (generation != m_hydrationGeneration || key != hydrationKey()) {
            --m_inFlight;
            co_return;  // a later track or row is shown
        }
        if (row && row->id.value != key.id) {
            row.reset();
        }
        m_heavy = std::move(row);
        Q_EMIT heavyTrackChanged();
    }
    co_await loadArtwork(key, ++m_artworkGeneration);
    --m_inFlight;
}

QCoro::Task<> TrackInspectorModel::loadArtwork(HydrationKey key, quint64 generation)
{
    std::optional<QString> path;
    if (m_links.library) {
        path = m_links.library->artworkFilePath(m_track);
    }
    QImage image;
    if (path) {
        auto decode = awaitOn(this, m_links.decodeArtwork(*path, m_links.artworkPixels));
        image = co_await decode;
        if (generation != m_artworkGeneration || key != hydrationKey()) {
            co_return;
        }
    }
    m_artwork = image;
    Q_EMIT artworkChanged();
}

QFuture<QImage> TrackInspectorModel::decodeArtworkAt(const QSize& pixels) const
{
    const std::optional<QString> path =
        m_hasTrack && m_links.library ? m_links.library->artworkFilePath(m_track) : std::nullopt;
    if (!path) {
        return QtFuture::makeReadyFuture(QImage());
    }
    return m_links.decodeArtwork(*path, pixels);
}

void TrackInspectorModel::reloadArtwork()
{
    if (!m_hasTrack) {
        return;
    }
    // A newer load: one running now must not assign an older image after it.
    const quint64 generation = ++m_artworkGeneration;
    ++m_inFlight;
    auto running = [](TrackInspectorModel* self, HydrationKey key, quint64 load) -> QCoro::Task<> {
        co_await self->loadArtwork(key, load);
        --self->m_inFlight;
    }(this, hydrationKey(), generation);
    Q_UNUSED(running);
}

void TrackInspectorModel::editDraft(const std::function<void(Track&)>& edit)
{
    if (!m_hasTrack) {
        return;
    }
    const NotesAndLinks before = notesAndLinks(m_draft);
    edit(m_draft);
    m_draft.id = m_track.id;  // the draft always belongs to the shown track
    Q_EMIT draftChanged();
    if (notesAndLinks(m_draft) != before) {
        scheduleNotesAutosave();
    }
}

bool TrackInspectorModel::hasUnsavedMetadataChanges() const
{
    return m_hasTrack && inspector::hasUnsavedMetadataChanges(m_draft, m_track);
}

void TrackInspectorModel::discardMetadataEdits()
{
    inspector::discardMetadataEdits(m_draft, m_track);
    Q_EMIT draftReset(false);
    Q_EMIT draftChanged();
}

void TrackInspectorModel::saveMetadata()
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto operation = m_links.library->updateTrackMetadata(m_draft, m_track);
    runLibraryOperation(std::move(operation), m_track.id.value, {});
}

void TrackInspectorModel::extractFromFile()
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    const QString trackId = m_track.id.value;
    auto operation = [](library::LibraryViewModel* model, QString id) -> QCoro::Task<> {
        const bool read = co_await model->reExtractTrackMetadata(id);
        Q_UNUSED(read);  // a failed read still reloads the draft
    }(m_links.library, trackId);
    runLibraryOperation(std::move(operation), trackId, [trackId](TrackInspectorModel& self) {
        const Track* listed = self.m_links.library->tracks().find(trackId);
        if (!listed) {
            return;
        }
        self.m_draft = *listed;
        Q_EMIT self.draftReset(false);
        Q_EMIT self.draftChanged();
    });
}

void TrackInspectorModel::storeArtworkData(const QByteArray& bytes)
{
    if (!m_hasTrack || !m_links.library || bytes.isEmpty()) {
        return;
    }
    auto operation = m_links.library->updateArtwork(m_track.id.value, bytes);
    runLibraryOperation(std::move(operation), m_track.id.value,
                        [](TrackInspectorModel& self) { self.reloadArtwork(); });
}

void TrackInspectorModel::storeArtworkFile(const QString& localPath)
{
    if (!m_hasTrack || !m_links.library || localPath.isEmpty()) {
        return;
    }
    auto operation = m_links.library->updateArtworkFromFile(m_track.id.value, localPath);
    runLibraryOperation(std::move(operation), m_track.id.value,
                        [](TrackInspectorModel& self) { self.reloadArtwork(); });
}

void TrackInspectorModel::clearArtwork()
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto operation = m_links.library->clearArtwork(m_track.id.value);
    runLibraryOperation(std::move(operation), m_track.id.value,
                        [](TrackInspectorModel& self) { self.reloadArtwork(); });
}

void TrackInspectorModel::runLibraryOperation(QCoro::Task<> operation, const QString& trackId,
                                              std::function<void(TrackInspectorModel&)> after)
{
    ++m_inFlight;
    auto running = awaitOperation(QPointer<TrackInspectorModel>(this), std::move(operation),
                                  trackId, std::move(after));
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::awaitOperation(QPointer<TrackInspectorModel> self,
                                                  QCoro::Task<> operation, QString trackId,
                                                  std::function<void(TrackInspectorModel&)> after)
{
    co_await operation;
    if (!self) {
        co_return;  // the inspector went away; the library's work is done all the same
    }
    --self->m_inFlight;
    // What follows belongs to the track the action was made on.
    if (after && self->m_hasTrack && self->m_track.id.value == trackId) {
        after(*self);
    }
}

QStringList TrackInspectorModel::labelNames() const
{
    QStringList names;
    if (m_links.labels) {
        for (const labels::Label& label : m_links.labels->labels()) {
            names << label.name;
        }
    }
    return names;
}

void TrackInspectorModel::refreshSuggestions()
{
    m_suggestionsStale = false;
    auto running = buildSuggestions(++m_suggestionsGeneration);
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::buildSuggestions(quint64 generation)
{
    // Counting the texts of 50,000 tracks held the window for a tenth of a second at each
    // switch to another track while the list changed (analysis running): only the values are
    // taken here, and counted and sorted on another thread. The last suggestions stay until then.
    ++m_inFlight;
    std::vector<SuggestedValues> values;
    if (m_links.library) {
        const std::vector<Track>& tracks = m_links.library->tracks().tracks();
        values.reserve(tracks.size());
        std::transform(tracks.cbegin(), tracks.cend(), std::back_inserter(values), &SuggestedValues::of);
    }
    const quint64 labelsAt = m_labelsVersion;
    auto build = awaitOn(this, QtConcurrent::run([values = std::move(values), names = labelNames(),
                                                  collator = suggestionCollator()] {
        return buildFormSuggestions(values, names, collator);
    }));
    FormSuggestions made = co_await build;
    --m_inFlight;
    if (generation != m_suggestionsGeneration) {
        co_return;  // a later list or track decides
    }
    if (labelsAt != m_labelsVersion) {
        made.labels = labelSuggestions(labelNames(), suggestionCollator());
    }
    m_suggestions = std::move(made);
    Q_EMIT suggestionsChanged();
}

void TrackInspectorModel::setRating(int rating)
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    m_draft.starRating = rating;
    Q_EMIT draftChanged();
    const QString trackId = m_track.id.value;
    auto operation = m_links.library->setStarRating(trackId, rating);
    runLibraryOperation(std::move(operation), trackId, [trackId](TrackInspectorModel& self) {
        // The stored rating: the new one once written, the old one when the write failed.
        if (const Track* listed = self.m_links.library->tracks().find(trackId)) {
            self.m_draft.starRating = listed->starRating;
            Q_EMIT self.draftChanged();
        }
    });
}

void TrackInspectorModel::setOwnWork(bool ownWork)
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto operation = m_links.library->setOwnWork(m_track.id.value, ownWork);
    runLibraryOperation(std::move(operation), m_track.id.value, {});
}

void TrackInspectorModel::addTag(const QString& name)
{
    if (!m_hasTrack || !m_links.library || name.trimmed().isEmpty()) {
        return;
    }
    auto operation = m_links.library->addTag(name, m_track.id.value);
    runLibraryOperation(std::move(operation), m_track.id.value, {});
}

void TrackInspectorModel::removeTag(const QString& tagId)
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto operation = m_links.library->removeTagFromTrack(tagId, m_track.id.value);
    runLibraryOperation(std::move(operation), m_track.id.value, {});
}

std::vector<storage::Tag> TrackInspectorModel::tags() const
{
    if (!m_hasTrack || !m_links.library) {
        return {};
    }
    return m_links.library->tagsForTrack(m_track.id.value);
}

void TrackInspectorModel::refreshTags()
{
    if (m_links.library && m_hasTrack) {
        m_tagSuggestions = inspector::tagSuggestions(m_links.library->allTags(),
                                                     m_links.library->tagUseCounts(), tags(),
                                                     suggestionCollator());
    } else {
        m_tagSuggestions.clear();
    }
    Q_EMIT tagsChanged();
}

curves::ActiveCurve TrackInspectorModel::activeCurve() const
{
    if (m_curveOverride) {
        return *m_curveOverride;
    }
    const QString stored = m_links.storedCurve ? m_links.storedCurve() : QStringLiteral("electronic");
    return curves::ActiveCurve::resolve(stored, m_customCurves);
}

void TrackInspectorModel::pickCurve(const curves::ActiveCurve& curve)
{
    m_curveOverride = curve;
    Q_EMIT curveChanged();
}

void TrackInspectorModel::reloadCustomCurves()
{
    if (!m_links.fetchCustomCurves) {
        return;
    }
    auto running = loadCustomCurves(++m_curveGeneration);
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::loadCustomCurves(quint64 generation)
{
    ++m_inFlight;
    auto read = awaitOn(this, m_links.fetchCustomCurves());
    Result<QList<labels::CustomReferenceCurve>> curves = co_await read;
    --m_inFlight;
    if (generation != m_curveGeneration) {
        co_return;  // a later read was started
    }
    m_customCurves = curves ? *curves : QList<labels::CustomReferenceCurve>();
    Q_EMIT curveChanged();
}

void TrackInspectorModel::reanalyze()
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto operation = m_links.library->requeueTrackForAnalysis(m_track.id.value);
    runLibraryOperation(std::move(operation), m_track.id.value, {});
}

void TrackInspectorModel::relink(const QString& path)
{
    if (!m_hasTrack || !m_links.library || path.isEmpty()) {
        return;
    }
    ++m_inFlight;
    auto operation = m_links.library->relinkTrack(m_track.id.value, path);
    auto running = awaitRelink(QPointer<TrackInspectorModel>(this), std::move(operation));
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::awaitRelink(QPointer<TrackInspectorModel> self,
                                               QCoro::Task<std::optional<QString>> operation)
{
    const std::optional<QString> refused = co_await operation;
    if (!self) {
        co_return;
    }
    --self->m_inFlight;
    // Shown even when another track is shown by now: the user asked for this relink.
    if (refused) {
        Q_EMIT self->relinkRefused(*refused);
    }
}

void TrackInspectorModel::removeFromLibrary()
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto operation = m_links.library->moveTracksToRecentlyDeleted({m_track.id.value});
    runLibraryOperation(std::move(operation), m_track.id.value, {});
}

bool TrackInspectorModel::hasLabels() const
{
    return m_links.labels && !m_links.labels->labels().empty();
}

QString TrackInspectorModel::labelRankingKey() const
{
    const qsizetype labelCount = m_links.labels ? qsizetype(m_links.labels->labels().size()) : 0;
    const qsizetype trackCount = m_links.library ? m_links.library->tracks().size() : 0;
    const QString strictness = m_links.strictnessText ? m_links.strictnessText() : QStringLiteral("balanced");
    const int shown = m_links.labelMatchesShown ? m_links.labelMatchesShown() : 5;
    // Beyond the counts and settings: the shown track's own scored figures, so that a new
    // analysis or an edit of the track ranks it again and its matches never keep the scores of
    // figures it no longer has.
    return QStringList{m_track.id.value,
                       QString::number(labelCount),
                       strictness,
                       QString::number(trackCount),
                       QString::number(shown),
                       scoredFigures(m_track)}
        .join(u'|');
}

void TrackInspectorModel::followRankingKey()
{
    if (!m_hasTrack) {
        return;
    }
    const QString key = labelRankingKey();
    if (key != m_rankedKey) {
        m_rankedKey = key;
        rankLabelMatches();
    }
}

void TrackInspectorModel::rankLabelMatches()
{
    const quint64 generation = ++m_rankGeneration;
    if (!hasLabels() || !m_links.library) {
        m_matches.clear();
        Q_EMIT labelMatchesChanged();
        return;
    }
    ++m_inFlight;
    if (!m_sharedLabels) {
        // Taken once per change of the stored labels, shared with every ranking until then.
        m_sharedLabels = std::make_shared<const std::vector<labels::Label>>(m_links.labels->labels());
    }
    auto ranking = m_links.library->rankLabelsByFit(m_track.id.value, m_sharedLabels);
    auto running = awaitRanking(QPointer<TrackInspectorModel>(this), generation, std::move(ranking));
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::awaitRanking(QPointer<TrackInspectorModel> self, quint64 generation,
                                                QCoro::Task<std::optional<std::vector<labels::FitScore>>> ranking)
{
    std::optional<std::vector<labels::FitScore>> ranked = co_await ranking;
    if (!self) {
        co_return;
    }
    --self->m_inFlight;
    if (generation != self->m_rankGeneration) {
        co_return;  // a newer run (another track, key or setting) decides
    }
    const int shown = self->m_links.labelMatchesShown ? self->m_links.labelMatchesShown() : 5;
    self->m_matches = ranked ? selectLabelMatches(std::move(*ranked), shown) : std::vector<labels::FitScore>();
    Q_EMIT self->labelMatchesChanged();
}

void TrackInspectorModel::showLabelProfile(const labels::FitScore& score)
{
    if (!m_hasTrack || !m_links.library) {
        return;
    }
    auto running = buildProfile(score, ++m_profileGeneration);
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::buildProfile(labels::FitScore score, quint64 generation)
{
    ++m_inFlight;
    const std::vector<labels::FitTrack> tracks = labels::fitTracksOf(m_links.library->tracks().tracks());
    const labels::ThreeBandShares shares = labelBandShares(score.labelName, m_links.library->tracks().tracks());
    const labels::ScoringStrictness strictness =
        m_links.strictness ? m_links.strictness() : labels::ScoringStrictness::Balanced;
    const QSet<QString> ids = labels::fit::trackIdsOnLabel(score.labelName, tracks);
    // The spectra the ranking just read come from the cache; the profile is built off the GUI
    // thread all the same.
    labels::SpectrumCache* cache = m_links.spectrumCache;
    labels::SpectrumBatchReader read = labels::poolSpectrumReader(m_links.pool);
    auto build = awaitOn(this, QtConcurrent::run([ids, cache, read, tracks, strictness, name = score.labelName] {
        const labels::SpectrumMap spectra = labels::loadBandSpectraBlocking(ids, cache, read);
        return labels::buildLabelProfile(name, tracks, spectra, strictness);
    }));
    const labels::LabelProfile profile = co_await build;
    --m_inFlight;
    if (generation != m_profileGeneration || !profile.median) {
        co_return;  // another click or track came first, or the label has no spectra
    }
    curves::LabelProfileSnapshot snapshot;
    snapshot.labelName = score.labelName;
    snapshot.median.assign(profile.median->begin(), profile.median->end());
    if (profile.trackCount >= 3 && profile.spread) {
        std::vector<double> variance;
        for (double spread : *profile.spread) {
            variance.push_back(spread * spread);
        }
        snapshot.variance = variance;
    }
    snapshot.threeBand = shares;
    snapshot.trackCount = profile.trackCount;
    snapshot.matchScore = roundedScore(score.totalScore);
    pickCurve(curves::ActiveCurve::labelProfile(snapshot));
}

void TrackInspectorModel::revealFile()
{
    if (!m_hasTrack || !m_links.locateFile) {
        return;
    }
    auto running = locateAndReveal(m_track.id.value, m_track.fileBookmark);
    Q_UNUSED(running);
}

QCoro::Task<> TrackInspectorModel::locateAndReveal(QString trackId, std::optional<QByteArray> bookmark)
{
    ++m_inFlight;
    auto locate = awaitOn(this, m_links.locateFile(trackId, bookmark));
    const std::optional<QString> path = co_await locate;
    --m_inFlight;
    if (!m_hasTrack || m_track.id.value != trackId) {
        co_return;  // another track is shown now
    }
    if (!path) {
        Q_EMIT fileMissing();
    } else if (m_links.revealFile) {
        m_links.revealFile(*path);
    }
}

void TrackInspectorModel::setLinksExpanded(bool expanded)
{
    if (m_linksExpanded != expanded) {
        m_linksExpanded = expanded;
        Q_EMIT linksExpandedChanged();
    }
}

void TrackInspectorModel::scheduleNotesAutosave()
{
    if (m_draft.id != m_track.id) {
        return;
    }
    ++m_notesGeneration;
    m_notesTimer.start();
}

void TrackInspectorModel::flushNotesAutosave()
{
    ++m_notesGeneration;
    m_notesTimer.stop();
    if (m_hasTrack) {
        saveNotesAndLinks(m_draft);
    }
}

void TrackInspectorModel::saveNotesAndLinks(const Track& copy)
{
    if (!m_links.library) {
        return;
    }
    // Only what the user changed here since the draft followed `m_track` is written: the other
    // fields take the listed values, which the library then finds unchanged. So a draft that
    // missed a change made elsewhere (another inspector typed the notes) never puts the old
    // value back. A copy: the write may run after this model is gone.
    Track edited = copy;
    if (const Track* listed = m_links.library->tracks().find(copy.id.value)) {
        const bool followsTrack = copy.id == m_track.id;
        for (const LinkField& link : linkFields()) {
            if (!followsTrack || copy.*link.member == m_track.*link.member) {
                edited.*link.member = listed->*link.member;
            }
        }
        if (!followsTrack || copy.notes == m_track.notes) {
            edited.notes = listed->notes;
        }
    }
    auto operation = m_links.library->updateNotesAndLinks(edited);
    // Once written, the draft follows the listed row at once, whether or not the host hands it
    // over: the saved values are then no longer the user's pending changes.
    runLibraryOperation(std::move(operation), copy.id.value, [](TrackInspectorModel& self) {
        const Track* listed = self.m_links.library->tracks().find(self.m_track.id.value);
        if (listed && notesAndLinks(*listed) != notesAndLinks(self.m_track)) {
            self.setTrack(*listed);
        }
    });
}

}  // namespace quelto::inspector
