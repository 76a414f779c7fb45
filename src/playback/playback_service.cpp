/*
 * Drives one audio backend through a list of tracks: it finds each file on a worker thread, loads
 * and starts it, follows its time, end and failures, then moves on, repeats or stops. play() hands
 * the file lookup to the runner, and continuePlay() comes back on the service's thread to load the
 * item or try another track. Late answers are recognised by number: m_playGeneration for starts
 * and stops, m_observedItem for backend reports, m_loopRestartId for restarts. Workers get copies
 * and touch no member of the service.
 */
#include "playback/playback_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include <QMetaObject>

#include "playback/playback_library.h"
#include "playback/playback_texts.h"
#include "platform/logger.h"
#include "platform/preferences.h"
#include "platform/values.h"
#include "settings/keys.h"
#include "storage/track_record.h"

namespace quelto::playback {

using namespace Qt::StringLiterals;

namespace {

// The playhead counts as at the end this close to it.
constexpr double kResumeFromStartWindow = 0.1;
// A pause reported this close to the end is taken for the end itself, not for an interruption.
constexpr double kPauseNearEndWindow = 0.25;
// The loop jumps back this much before the region's end, as the playhead is looked at on timer
// ticks: a region ending at 10 s turns round from 9.98 s on.
constexpr double kLoopEndWindow = 0.02;
// Up to and including this many seconds, "previous" goes to the track before; later it restarts
// the current one.
constexpr double kPreviousRestartsAfter = 3.0;

// Work on the service's own threads; continuations are queued to the service. Three threads:
// a play-count write and a bookmark write may both wait for the database writer while the next
// play resolves its file.
class PoolRunner final : public TaskRunner {
public:
    explicit PoolRunner(QObject* context) : m_context(context) { m_pool.setMaxThreadCount(3); }
    // Running work holds a plain pointer to the context, so the runner must be destroyed, and
    // thereby wait, while the context still exists.
    ~PoolRunner() override { m_pool.waitForDone(); }

    void run(Work work) override
    {
        QObject* context = m_context;
        m_pool.start([context, work = std::move(work)] {
            Continuation next = work();
            // Work that has nothing to report returns an empty continuation, and nothing is
            // queued.
            if (next) {
                // Queued to the context, so it runs in that object's thread; Qt drops it if the
                // context is destroyed first.
                QMetaObject::invokeMethod(context, std::move(next), Qt::QueuedConnection);
            }
        });
    }

private:
    QObject* m_context;
    QThreadPool m_pool;
};

// A null queue counts as an empty one, and order matters. Other fields are not compared, so a list
// with refreshed rows is still the same list.
bool sameIds(const PlaybackQueue& a, const PlaybackQueue& b)
{
    if (a == b) {
        return true;
    }
    const std::size_t sizeA = a ? a->size() : 0;
    const std::size_t sizeB = b ? b->size() : 0;
    if (sizeA != sizeB) {
        return false;
    }
    for (std::size_t i = 0; i < sizeA; ++i) {
        if ((*a)[i].id != (*b)[i].id) {
            return false;
        }
    }
    return true;
}

// A track's length as the axis takes it: 0 when unknown.
double axisLength(const std::optional<double>& seconds)
{
    const double length = seconds.value_or(0);
    return std::isfinite(length) && length > 0 ? length : 0;
}

// Whether two values the row holds of a file differ; an unknown value differs from nothing.
template <class T>
bool knownAndDifferent(const std::optional<T>& a, const std::optional<T>& b)
{
    // A hash that was unknown and is now filled in is no difference; otherwise finishing an
    // analysis would make the player reopen the file.
    return a && b && *a != *b;
}

// Whether `after` names another file than `before`, or other content in it.
bool isOtherAudio(const PlaybackTrack& before, const PlaybackTrack& after)
{
    return before.filePath != after.filePath ||
           knownAndDifferent(before.fileSize, after.fileSize) ||
           knownAndDifferent(before.fileHash, after.fileHash);
}

}  // namespace

// --- tracks and queues ---

PlaybackTrack PlaybackTrack::from(const storage::Track& track)
{
    PlaybackTrack t;
    t.id = track.id.value;
    t.filePath = track.filePath;
    t.fileSize = track.fileSize;
    t.fileHash = track.fileHash;
    t.title = track.title;
    t.durationSeconds = track.durationSeconds;
    t.lufsIntegrated = track.lufsIntegrated;
    t.analysisStatus = track.analysisStatus;
    t.fileBookmark = track.fileBookmark;
    return t;
}

QString PlaybackTrack::displayName() const
{
    // An empty title falls back to the id here, so a log line still says which track it means.
    return title && !title->isEmpty() ? *title : id;
}

namespace {

// `record` turns an element into a track, which lets lists of tracks and lists of pointers share
// this loop.
template <class Tracks, class Record>
PlaybackQueue queueOf(const Tracks& tracks, Record record)
{
    std::vector<PlaybackTrack> items;
    items.reserve(tracks.size());
    for (const auto& track : tracks) {
        items.push_back(PlaybackTrack::from(record(track)));
    }
    return makeQueue(std::move(items));
}

}  // namespace

PlaybackQueue makeQueue(const std::vector<storage::Track>& tracks)
{
    // The spelled-out return type matters: without it the lambda would return by value and copy
    // each whole track first.
    return queueOf(tracks, [](const storage::Track& track) -> const storage::Track& { return track; });
}

PlaybackQueue makeQueue(const std::vector<const storage::Track*>& tracks)
{
    // The pointers must not be null, and they are needed just during this call, since the queue
    // keeps its own copies.
    return queueOf(tracks, [](const storage::Track* track) -> const storage::Track& { return *track; });
}

PlaybackQueue makeQueue(std::vector<PlaybackTrack> tracks)
{
    // The list is const once shared, so the indices in m_playOrder stay valid for as long as the
    // service holds the same queue.
    return std::make_shared<const std::vector<PlaybackTrack>>(std::move(tracks));
}

// What resolving a track's file gave.
struct PlaybackService::Resolution {
    // The two failures are handled differently in continuePlay(): Failed clears the player at
    // once, NoBookmark does so just when there is no other track to go on to.
    enum class Kind { NoBookmark, Failed, Resolved } kind = Kind::Failed;
    QString path;
    std::optional<QByteArray> refreshedBookmark;  // to be stored, without playback waiting
};

// --- construction ---

PlaybackService::PlaybackService(std::unique_ptr<AudioBackend> backend,
                                 std::shared_ptr<EqTapState> tap, Preferences& preferences,
                                 std::shared_ptr<PlaybackLibrary> library, Hooks hooks,
                                 std::unique_ptr<TaskRunner> runner, QObject* parent)
    : PlaybackControls(parent),
      m_backend(std::move(backend)),
      m_tap(std::move(tap)),
      m_preferences(preferences),
      m_library(std::move(library)),
      m_hooks(std::move(hooks)),
      m_runner(runner ? std::move(runner) : std::make_unique<PoolRunner>(this))
{
    if (const std::optional<double> stored =
            m_preferences.doubleValue(settings::kPlaybackVolume.toString());
        stored && std::isfinite(*stored)) {
        // Goes through setVolume(), so the backend gets the stored value and a value out of range
        // is put back into the preferences clamped.
        setVolume(static_cast<float>(std::clamp(*stored, 0.0, 1.0)));
    }
    // Covers the case without a usable stored volume, in which setVolume() did not run above.
    m_backend->setVolume(m_volume);
    // Reports of the player come back later, on the GUI thread, and read its status then.
    connect(m_backend.get(), &AudioBackend::statusChanged, this, &PlaybackService::handleStatus,
            Qt::QueuedConnection);
    connect(m_backend.get(), &AudioBackend::itemEnded, this, &PlaybackService::handleItemEnded);
    connect(m_backend.get(), &AudioBackend::itemFailed, this, &PlaybackService::handleItemFailed);
    connect(m_backend.get(), &AudioBackend::openFailed, this, &PlaybackService::handleOpenFailed);
    connect(m_backend.get(), &AudioBackend::seekFinished, this,
            &PlaybackService::handleSeekFinished);
    m_ticker.setInterval(kTickMilliseconds);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        const double time = m_backend->currentTime();
        // A NaN taken as the playhead would make the comparisons with the track's end and the
        // loop's end false from then on.
        if (std::isfinite(time)) {
            handleTimeTick(time);
        }
    });
}

PlaybackService::~PlaybackService()
{
    m_ticker.stop();
    m_runner.reset();  // waits for work in flight; its continuations are dropped with us
    if (m_backend) {
        m_backend->unload();
    }
}

QString PlaybackService::currentTrackId() const
{
    return m_currentTrack ? m_currentTrack->id : QString();
}

QList<PlaybackBand> PlaybackService::soloBands() const { return loadSoloBands(m_preferences); }

// --- the list in use ---

int PlaybackService::listSize() const { return static_cast<int>(m_playOrder.size()); }

// `position` counts in play order, and m_playOrder leads from there to the queue: with {2, 0, 1},
// position 0 is the queue's third track. The pointer leads into m_queue and lasts as long as that
// list does.
const PlaybackTrack* PlaybackService::trackAt(int position) const
{
    if (!m_queue || position < 0 || position >= listSize()) {
        return nullptr;
    }
    return &(*m_queue)[static_cast<std::size_t>(m_playOrder[static_cast<std::size_t>(position)])];
}

// A linear search in play order; for an id listed twice the first position counts.
int PlaybackService::positionOf(const QString& trackId) const
{
    for (int i = 0; i < listSize(); ++i) {
        if (trackAt(i)->id == trackId) {
            return i;
        }
    }
    return -1;
}

std::optional<PlaybackTrack> PlaybackService::nextPlayableTrack(const QString& trackId,
                                                                int direction,
                                                                const QSet<QString>& excluded) const
{
    int position = positionOf(trackId);
    if (position < 0) {
        return std::nullopt;
    }
    // A direction of 0 counts as forward. The walk stops at either end of the list without
    // wrapping, which also bounds the retries of play().
    const int step = direction < 0 ? -1 : 1;
    for (position += step; position >= 0 && position < listSize(); position += step) {
        const PlaybackTrack* track = trackAt(position);
        if (!excluded.contains(track->id)) {
            return *track;
        }
    }
    return std::nullopt;
}

void PlaybackService::rebuildPlayOrder()
{
    const std::size_t count = m_queue ? m_queue->size() : 0;
    m_playOrder.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Starts from the queue's own order, so switching shuffle off brings that order back.
        m_playOrder[i] = static_cast<int>(i);
    }
    if (m_isShuffleOn && count > 1) {
        // Seeded once per thread; later shuffles carry on the same sequence and so differ from one
        // another.
        static thread_local std::mt19937_64 random{std::random_device{}()};
        std::shuffle(m_playOrder.begin(), m_playOrder.end(), random);
    }
}

// --- starting a track ---

void PlaybackService::play(const PlaybackTrack& requested, PlaybackQueue queue,
                           bool skipUnreachable, int direction, QSet<QString> triedIds)
{
    // An empty set marks a start that was asked for. Retries from continuePlay() arrive with ids
    // in it and keep the first request's time, so the time spent on unreachable files stays
    // included.
    if (triedIds.isEmpty()) {
        m_playRequestedAt =
            m_hooks.requestTime ? m_hooks.requestTime() : AudioBackend::Clock::now();
    }
    // Tracks known to be unreachable are passed over silently while moving through the list.
    PlaybackTrack track = latest(requested);
    // The walk goes by the list in use, because `queue` is taken over further down; the calls in
    // this class that skip tracks pass m_queue itself. Rows are read afresh, since the status in
    // the queue may be out of date.
    while (skipUnreachable && track.analysisStatus == analysis::AnalysisStatus::Unreachable) {
        triedIds.insert(track.id);
        std::optional<PlaybackTrack> next = nextPlayableTrack(track.id, direction, triedIds);
        if (!next) {
            // Going back with nothing playable before it restarts the current track; going forward
            // leaves everything as it is. Either way the generation is unchanged, so a start
            // already under way goes on.
            if (direction < 0) {
                seek(0);
            }
            return;
        }
        track = latest(*next);
    }

    if ((!m_currentTrack || m_currentTrack->id != track.id) &&
        m_repeatMode == RepeatMode::Section) {
        // The section belongs to one track, so moving to another ends that mode, while a new start
        // of the same track keeps it.
        setRepeatModeValue(RepeatMode::Off);
    }
    // The same ids keep the play order. Without this check each step to the next track would
    // shuffle the list again.
    const bool sameQueue = sameIds(queue, m_queue) && (m_queue || queue);
    // From here until the new item is loaded, reports of the old item are ignored and its clock no
    // longer moves the playhead. A zero m_observedItem also tells reloadItem() that a start is
    // under way.
    removeObservers();
    m_queue = std::move(queue);
    if (!sameQueue || m_playOrder.size() != (m_queue ? m_queue->size() : 0)) {
        rebuildPlayOrder();
    }

    // stop() and later starts raise the counter, which makes the answer to this lookup worthless
    // when it arrives.
    const quint64 generation = ++m_playGeneration;
    std::shared_ptr<PlaybackLibrary> library = m_library;
    // The worker just carries this pointer; it is looked at in the continuation, on the service's
    // own thread.
    QPointer<PlaybackService> self(this);
    runOffThread([self, library, track, generation, skipUnreachable, direction,
                  triedIds]() -> TaskRunner::Continuation {
        const Resolution resolution = resolveFile(*library, track, true);
        return [self, track, generation, skipUnreachable, direction, triedIds, resolution] {
            if (!self) {
                return;
            }
            self->continuePlay(generation, track, skipUnreachable, direction, triedIds,
                               resolution);
            // Stored even if a later start has overtaken this one, since the fresh bookmark is
            // right for the track either way.
            if (resolution.refreshedBookmark) {
                self->storeRefreshedBookmark(track.id, *resolution.refreshedBookmark);
            }
        };
    });
}

// Off the GUI thread: the track's bookmark (the row's, else the stored one) and where it leads.
PlaybackService::Resolution PlaybackService::resolveFile(PlaybackLibrary& library,
                                                         const PlaybackTrack& track, bool starting)
{
    Resolution resolution;
    std::optional<QByteArray> bookmark = track.fileBookmark;
    if (!bookmark || bookmark->isEmpty()) {
        // Reached also for a bookmark that is present but empty, which counts as none.
        bookmark = library.loadBookmark(track.id);
    }
    if (!bookmark || bookmark->isEmpty()) {
        resolution.kind = Resolution::Kind::NoBookmark;
        return resolution;
    }
    // `starting` affects the log alone: a reload of the current track is not announced as a new
    // start.
    if (starting) {
        Logger::playback().info(texts::kLogPlaying.toString().arg(track.displayName()));
    }
    auto resolved = library.resolve(bookmark, track.filePath);
    if (!resolved) {
        Logger::bookmarks().error(texts::kLogResolveFailed.toString().arg(
            track.displayName(), resolved.error().description()));
        resolution.kind = Resolution::Kind::Failed;
        return resolution;
    }
    resolution.kind = Resolution::Kind::Resolved;
    resolution.path = resolved->path;
    if (resolved->refreshedBookmark) {
        Logger::bookmarks().notice(
            texts::kLogRefreshedBookmark.toString().arg(track.displayName()));
        resolution.refreshedBookmark = resolved->refreshedBookmark;
    }
    return resolution;
}

// The queue is a snapshot taken when it was made; the hook, if set, gives the library's present
// row, and without one the snapshot has to do.
PlaybackTrack PlaybackService::latest(const PlaybackTrack& track) const
{
    if (m_hooks.latestTrack) {
        if (std::optional<PlaybackTrack> row = m_hooks.latestTrack(track.id)) {
            return std::move(*row);
        }
    }
    return track;
}

void PlaybackService::continuePlay(quint64 generation, const PlaybackTrack& track,
                                   bool skipUnreachable, int direction, QSet<QString> triedIds,
                                   const Resolution& resolution)
{
    if (generation != m_playGeneration) {
        return;  // a later play() took over
    }
    if (resolution.kind == Resolution::Kind::Resolved) {
        startResolved(track, resolution.path);
        return;
    }
    if (resolution.kind == Resolution::Kind::Failed) {
        // Clears the player before another track is tried. With NoBookmark the old item stays
        // loaded until the next one replaces it or the list runs out.
        failPlayback(track.id);
    }
    triedIds.insert(track.id);
    std::optional<PlaybackTrack> next;
    if (skipUnreachable) {
        next = nextPlayableTrack(track.id, direction, triedIds);
    }
    if (next) {
        // No alert while there is another track to try; one alert comes at the end, for the track
        // at which the search stopped.
        postUnreachable(track, false);
        // The track just tried is in triedIds, so the chain of retries ends at the latest when the
        // list has no untried track left in this direction.
        play(*next, m_queue, true, direction, std::move(triedIds));
        return;
    }
    if (resolution.kind == Resolution::Kind::NoBookmark) {
        failPlayback(track.id);
    }
    postUnreachable(track, true);
}

void PlaybackService::startResolved(const PlaybackTrack& track, const QString& path)
{
    const quint64 item = m_backend->load(path, m_playRequestedAt);
    setFailureMessage(QString());
    m_failedPlayId.reset();
    setCurrentTrack(track);
    // Has to follow setCurrentTrack(), whose loudness it reads, and precede play(), so that the
    // first sound already has the right level.
    applyLoudnessMatching();
    m_expectsPlayback = true;
    m_restartingPlayback = false;
    m_backend->play();
    setPlaying(true);
    // Time and length are set before the loop region below, because a default region is worked out
    // from both.
    m_currentTime = 0;
    m_duration = axisLength(track.durationSeconds);
    if (m_repeatMode == RepeatMode::Section) {
        if (const auto remembered = m_loopRegionsByTrackId.constFind(track.id);
            remembered != m_loopRegionsByTrackId.constEnd()) {
            setLoopRegion(remembered->clamped(m_duration));
        } else {
            ensureLoopRegion();
        }
    } else {
        setLoopRegion(std::nullopt);
    }
    // A start begins a new count. Restarts by a repeat mode keep the tracker, so a track on repeat
    // counts one play per start.
    m_listen = ListenTracker{0, false, std::max(m_duration, 0.0)};
    markListening();
    installObservers(item);
    Q_EMIT stateChanged();
}

void PlaybackService::storeRefreshedBookmark(const QString& trackId, const QByteArray& bookmark)
{
    // A task of its own, started once playback has the file: the write may queue behind an
    // import holding the database writer, and playback must not wait for it.
    std::shared_ptr<PlaybackLibrary> library = m_library;
    runOffThread([library, trackId, bookmark]() -> TaskRunner::Continuation {
        library->persistRefreshedBookmark(trackId, bookmark);
        return {};
    });
}

void PlaybackService::postUnreachable(const PlaybackTrack& track, bool alert)
{
    if (m_hooks.postTrackUnreachable) {
        const QString title = track.title ? *track.title : track.filePath;
        m_hooks.postTrackUnreachable(track.id, title, alert);
    }
}

// --- transport ---

void PlaybackService::playPrevious()
{
    if (m_currentTrack && m_currentTime > kPreviousRestartsAfter) {
        seek(0);
        return;
    }
    // After a failure there is no current track; the id that failed then marks the place in the
    // list, so previous and next still work.
    const QString reference = m_currentTrack ? m_currentTrack->id : m_failedPlayId.value_or(QString());
    if (reference.isEmpty()) {
        return;
    }
    const int position = positionOf(reference);
    if (position > 0) {
        // Direction -1 makes the search for a reachable track go on backwards too.
        play(*trackAt(position - 1), m_queue, true, -1, {});
        return;
    }
    // First in the list, or no longer in it: the current track starts over.
    if (m_currentTrack) {
        seek(0);
    }
}

void PlaybackService::playNext()
{
    const QString reference = m_currentTrack ? m_currentTrack->id : m_failedPlayId.value_or(QString());
    if (reference.isEmpty()) {
        return;
    }
    const int position = positionOf(reference);
    // Stops at the end of the list even with RepeatMode::All; the wrap to the start is made in
    // endItem() alone.
    if (position >= 0 && position + 1 < listSize()) {
        play(*trackAt(position + 1), m_queue, true, 1, {});
    }
}

void PlaybackService::togglePlayPause()
{
    if (!m_currentTrack) {
        return;
    }
    if (m_isPlaying) {
        // Cleared before pause(), so that the backend's report of it is not taken for an
        // interruption.
        m_expectsPlayback = false;
        m_restartingPlayback = false;
        // A fresh token without a seek outdates a restart under way; its completion would
        // otherwise start playback again after the user paused.
        m_loopRestartId = m_nextToken++;
        m_backend->pause();
        setPlaying(false);
        // Without a mark the paused time adds nothing to the listening time.
        m_listenMark.reset();
        return;
    }
    // Standing at the end, play means from the start: with a length of 200 s this holds from 199.9
    // s on.
    if (m_duration > 0 && m_currentTime >= m_duration - kResumeFromStartWindow) {
        m_backend->seek(0);
        sendTime(0);
    }
    m_expectsPlayback = true;
    m_backend->play();
    setPlaying(true);
    markListening();
}

void PlaybackService::seek(double seconds)
{
    Logger::playback().debug(texts::kLogSeek.toString().arg(seconds, 0, 'f', 6));
    m_backend->seek(seconds);
    // The playhead moves at once, without waiting for the backend to finish the seek.
    sendTime(seconds);
    if (m_isPlaying) {
        // A new mark at the new place, so that the jump itself is not counted as listening.
        markListening();
    }
}

void PlaybackService::restartAt(double seconds)
{
    const quint64 token = m_nextToken++;
    m_loopRestartId = token;
    // While this is set, a pause reported by the backend, as may come at an item's end, does not
    // count as an interruption. Playback goes on in handleSeekFinished(), once the seek is
    // reported done.
    m_restartingPlayback = true;
    m_backend->seek(seconds, token);
    m_pendingRestartTime = seconds;
}

void PlaybackService::handleSeekFinished(quint64 token, bool finished)
{
    if (token != m_loopRestartId) {
        return;  // a pause, an interruption or a newer restart came first
    }
    if (!finished) {
        m_restartingPlayback = false;
        return;
    }
    sendTime(m_pendingRestartTime);
    m_expectsPlayback = true;
    m_backend->play();
    setPlaying(true);
    markListening();
}

void PlaybackService::handleItemEnded(quint64 item)
{
    // 0 stands for no observed item, so a report without a number must not match it.
    if (item == 0 || item != m_observedItem) {
        return;
    }
    endItem();
}

void PlaybackService::endItem()
{
    // A track shorter than the counting threshold could not reach it by listening, so playing to
    // its end counts instead. An unknown length, 0, is left out, as nothing shows the track to be
    // short.
    if (!m_listen.recorded && m_listen.trackDuration > 0 &&
        m_listen.trackDuration < ListenTracker::kCountedSeconds) {
        m_listen.recorded = true;
        recordPlay();
    }
    // The repeat of a section or a track comes before the list is looked at, so both also work for
    // a track that has left the queue.
    if (m_repeatMode == RepeatMode::Section && m_loopRegion) {
        restartAt(m_loopRegion->start);
        return;
    }
    if (m_repeatMode == RepeatMode::Track) {
        restartAt(0);
        return;
    }
    const int position = m_currentTrack ? positionOf(m_currentTrack->id) : -1;
    // Without a place in the list there is no next track to find.
    if (position < 0) {
        finishQueue();
        return;
    }
    if (position + 1 < listSize()) {
        play(*trackAt(position + 1), m_queue, true, 1, {});
        return;
    }
    if (m_repeatMode == RepeatMode::All && listSize() > 0) {
        const PlaybackTrack& first = *trackAt(0);
        // When the list starts with the track that just ended, as in a list of one, the loaded
        // item is rewound instead of being opened again. A longer list goes round in the same
        // order, shuffled or not.
        if (first.id != m_currentTrack->id) {
            play(first, m_queue, true, 1, {});
        } else {
            restartAt(0);
        }
        return;
    }
    finishQueue();
}

// --- following the library's row of the loaded track ---

void PlaybackService::followTrack(const PlaybackTrack& row)
{
    if (!m_currentTrack || m_currentTrack->id != row.id) {
        return;
    }
    // Compared before the row is replaced; afterwards the old path, size and hash are gone.
    const bool otherAudio = isOtherAudio(*m_currentTrack, row);
    m_currentTrack = row;
    const double length = axisLength(row.durationSeconds);
    const bool newLength = length != m_duration;
    if (!otherAudio && !newLength) {
        return;  // names, figures or status: nothing the player plays by
    }
    if (newLength) {
        Logger::playback().info(texts::kLogNewLength.toString().arg(
            row.displayName(), QString::number(m_duration), QString::number(length)));
        m_duration = length;
        refitLoopRegions();
    }
    if (m_duration > 0 && m_currentTime > m_duration) {
        sendTime(m_duration);  // the playhead never stands past the end, not even while the
                               // new audio is being opened
    }
    // Comes after the new length and the loop regions are in place, because continueReload() fits
    // the position to m_duration.
    if (otherAudio) {
        reloadItem();
    }
    Q_EMIT stateChanged();
}

void PlaybackService::refitLoopRegions()
{
    // With an unknown length there is nothing to fit to, so the regions stay as they were.
    if (!m_currentTrack || !(m_duration > 0)) {
        return;
    }
    const QString& id = m_currentTrack->id;
    if (const auto remembered = m_loopRegionsByTrackId.find(id);
        remembered != m_loopRegionsByTrackId.end()) {
        *remembered = remembered->clamped(m_duration);
    }
    // The region in use and the one remembered for the track are separate copies, and both have to
    // fit the new length.
    if (m_loopRegion) {
        setLoopRegion(m_loopRegion->clamped(m_duration));
    }
}

void PlaybackService::reloadItem()
{
    if (m_observedItem == 0) {
        return;  // a play() is opening another file, which replaces this one anyway
    }
    // Both numbers are needed: the generation shows a later start or stop, the item number a
    // failure or another reload, neither of which raises the generation.
    const quint64 generation = m_playGeneration;
    const quint64 item = m_observedItem;
    const PlaybackTrack track = *m_currentTrack;
    std::shared_ptr<PlaybackLibrary> library = m_library;
    QPointer<PlaybackService> self(this);
    runOffThread([self, library, track, generation, item]() -> TaskRunner::Continuation {
        const Resolution resolution = resolveFile(*library, track, false);
        return [self, track, generation, item, resolution] {
            if (!self) {
                return;
            }
            self->continueReload(generation, item, track.id, resolution);
            if (resolution.refreshedBookmark) {
                self->storeRefreshedBookmark(track.id, *resolution.refreshedBookmark);
            }
        };
    });
}

void PlaybackService::continueReload(quint64 generation, quint64 item, const QString& trackId,
                                     const Resolution& resolution)
{
    if (generation != m_playGeneration || item != m_observedItem || !m_currentTrack ||
        m_currentTrack->id != trackId) {
        return;  // a start, a stop, a failure or a newer reload came first
    }
    // A copy, because failPlayback() clears m_currentTrack before the hook is called. It is also
    // the newest row, which may have changed during the lookup.
    const PlaybackTrack track = *m_currentTrack;
    if (resolution.kind != Resolution::Kind::Resolved) {
        // The row names a file that cannot be reached: as a start of it would, the attempt
        // fails and the user is told.
        failPlayback(track.id);
        postUnreachable(track, true);
        return;
    }
    Logger::playback().info(texts::kLogReopened.toString().arg(track.displayName()));
    // Where the old item stood, or where a restart under way was taking it; never past the
    // new end. The restart belonged to the old item: its completion is dropped.
    double position = m_restartingPlayback ? m_pendingRestartTime : m_currentTime;
    // A playhead at 190 s in audio now 180 s long goes to 180 s, which makes atTheEnd true below.
    if (m_duration > 0) {
        position = std::min(position, m_duration);
    }
    position = std::max(position, 0.0);
    m_restartingPlayback = false;
    m_loopRestartId = m_nextToken++;
    const bool playing = m_isPlaying;
    const bool atTheEnd = m_duration > 0 && position >= m_duration;
    // Makes reports of the old item count for nothing before the new one is loaded in its place.
    removeObservers();
    // A paused item, or one whose end has already passed, waits: its first play() is a start
    // asked for when it comes.
    const quint64 reloaded =
        m_backend->load(resolution.path, playing && !atTheEnd ? AudioBackend::Clock::now()
                                                              : AudioBackend::kNotAskedYet);
    if (position > 0) {
        m_backend->seek(position);
    }
    if (position != m_currentTime) {
        sendTime(position);
    }
    installObservers(reloaded);
    // A paused track stays paused: the new item is loaded and in position, and togglePlayPause()
    // starts it.
    if (!playing) {
        return;
    }
    if (atTheEnd) {
        endItem();  // the new audio ends before the place the old one had reached
        return;
    }
    m_backend->play();
    // The listening totals are kept and just the mark is new, so a reload does not lead to a
    // second counted play.
    markListening();
}

void PlaybackService::finishQueue()
{
    Logger::playback().info(texts::kLogQueueExhausted.toString().arg(
        m_currentTrack ? m_currentTrack->title.value_or(QString()) : QString()));
    // The track stays loaded with the playhead at its end, where togglePlayPause() begins again
    // from 0 if the length is known.
    sendTime(m_duration);
    m_expectsPlayback = false;
    m_restartingPlayback = false;
    setPlaying(false);
    m_listenMark.reset();
}

void PlaybackService::handleStatus()
{
    switch (m_backend->status()) {
    case AudioBackend::Status::Paused: {
        // A pause the service asked for, one that finds it already paused, or one during a restart
        // is no interruption.
        if (!m_expectsPlayback || !m_isPlaying || m_restartingPlayback) {
            return;
        }
        const double time = m_backend->currentTime();
        // With a length of 200 s, a pause from 199.75 s on is left to handleItemEnded().
        if (m_duration > 0 && std::isfinite(time) && time >= m_duration - kPauseNearEndWindow) {
            return;  // the end handling takes it from here
        }
        markInterrupted();
        return;
    }
    case AudioBackend::Status::Playing:
        // The player really runs, so a restart is over, and playback that resumed by itself brings
        // m_isPlaying back in line.
        m_restartingPlayback = false;
        m_expectsPlayback = true;
        if (!m_isPlaying) {
            setPlaying(true);
            markListening();
        }
        return;
    case AudioBackend::Status::Waiting:
        return;
    }
}

// Ends playback as a user's pause does, but without telling the backend, which has stopped
// already. Item and playhead stay, so togglePlayPause() can go on from there.
void PlaybackService::markInterrupted()
{
    m_expectsPlayback = false;
    m_restartingPlayback = false;
    m_loopRestartId = m_nextToken++;
    setPlaying(false);
    m_listenMark.reset();
}

void PlaybackService::handleItemFailed(quint64 item, const QString& message)
{
    if (item == 0 || item != m_observedItem) {
        return;
    }
    if (!message.isEmpty()) {
        Logger::playback().error(texts::kLogFailedBeforeEnd.toString().arg(message));
    }
    // An item that fails while paused is logged and nothing more, as there is no playback to end.
    if (m_expectsPlayback) {
        markInterrupted();
    }
}

void PlaybackService::handleOpenFailed(quint64 item, AudioBackend::OpenFailure failure,
                                       const QString& message)
{
    if (item == 0 || item != m_observedItem || !m_currentTrack) {
        return;
    }
    // The file was reached; the track stays as the library has it. The user is told why.
    const PlaybackTrack track = *m_currentTrack;
    Logger::playback().error(
        texts::kLogOpenFailed.toString().arg(track.displayName(), message));
    // Must come before the message is set: it clears the player but leaves the message alone, and
    // it keeps the id for previous and next.
    failPlayback(track.id);
    if (failure == AudioBackend::OpenFailure::NoOutputDevice) {
        setFailureMessage(texts::kNoOutputDevice.toString());
    } else {
        setFailureMessage(texts::kUndecodable.toString().arg(track.displayName(), message),
                          track.displayName());
    }
}

// The steps stop() and failPlayback() share. The flags go first, so that a pause reported because
// of the unload is not taken for an interruption.
void PlaybackService::unloadCommon()
{
    m_expectsPlayback = false;
    m_restartingPlayback = false;
    m_backend->unload();
    removeObservers();
}

void PlaybackService::stop()
{
    ++m_playGeneration;  // a play() still opening its file is dropped too
    unloadCommon();
    m_failedPlayId.reset();
    setCurrentTrack(std::nullopt);
    setFailureMessage(QString());
    // Follows the clearing of the track, so the loudness cut of the old one does not stay on the
    // backend.
    applyLoudnessMatching();
    setPlaying(false);
    m_duration = 0;
    sendTime(0);
    m_listenMark.reset();
    // Section mode needs a track. The regions remembered per track are kept for when the mode is
    // used again.
    if (m_repeatMode == RepeatMode::Section) {
        setRepeatModeValue(RepeatMode::Off);
    }
    setLoopRegion(std::nullopt);
    Logger::playback().info(texts::kLogStopped.toString());
    Q_EMIT stateChanged();
}

// Differs from stop() in keeping the failed id as a place in the list, and in leaving the repeat
// mode, the failure message and the play generation as they are; continuePlay() may go straight on
// to another track.
void PlaybackService::failPlayback(const QString& trackId)
{
    unloadCommon();
    setCurrentTrack(std::nullopt);
    m_failedPlayId = trackId;
    applyLoudnessMatching();
    setPlaying(false);
    m_duration = 0;
    sendTime(0);
    m_listenMark.reset();
    setLoopRegion(std::nullopt);
    Q_EMIT stateChanged();
}

void PlaybackService::removeObservers()
{
    // The ticker runs just while an item is observed, so no tick moves the playhead between two
    // items.
    m_ticker.stop();
    m_observedItem = 0;
}

void PlaybackService::installObservers(quint64 item)
{
    m_observedItem = item;
    m_ticker.start();
}

void PlaybackService::setVolume(float volume)
{
    // A volume that is not a number becomes full volume; clamp alone would let NaN through.
    const float clamped = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    m_volume = clamped;
    // The loudness cut is applied for the backend alone; the user's own value is what is stored
    // and announced. A volume of 0.8 with a factor of 0.5 plays at 0.4 and is saved as 0.8.
    m_backend->setVolume(m_volume * m_loudnessLinear);
    m_preferences.setValue(settings::kPlaybackVolume.toString(), static_cast<double>(m_volume));
    Q_EMIT volumeChanged(m_volume);
}

// --- order ---

void PlaybackService::setShuffle(bool on)
{
    // Shuffle and these two modes exclude each other; setRepeatMode() keeps the other half of the
    // rule by switching shuffle off.
    if (m_repeatMode == RepeatMode::Section || m_repeatMode == RepeatMode::Track) {
        return;
    }
    if (on == m_isShuffleOn) {
        return;
    }
    m_isShuffleOn = on;
    // Playback is not disturbed: the current track is found by its id, and the list goes on from
    // wherever it now stands.
    rebuildPlayOrder();
    Q_EMIT stateChanged();
}

void PlaybackService::setRepeatMode(RepeatMode requested)
{
    RepeatMode mode = requested;
    if (mode != RepeatMode::Off) {
        // Asking for the mode that is already on switches it off.
        if (mode == m_repeatMode) {
            mode = RepeatMode::Off;
        } else if (mode == RepeatMode::Section && (!m_currentTrack || !(m_duration > 0))) {
            return;
        }
    }
    setRepeatModeValue(mode);
    if ((mode == RepeatMode::Section || mode == RepeatMode::Track) && m_isShuffleOn) {
        m_isShuffleOn = false;
        rebuildPlayOrder();
    }
    if (mode == RepeatMode::Section) {
        ensureLoopRegion();
        // A playhead outside the region is taken to its start. The margin at the end is the one
        // handleTimeTick() uses, which would jump there on the next tick anyway.
        if (m_loopRegion && (m_currentTime < m_loopRegion->start ||
                             m_currentTime >= m_loopRegion->end - kLoopEndWindow)) {
            seek(m_loopRegion->start);
        }
    } else {
        // Hides the region; the map still remembers it, and ensureLoopRegion() brings it back.
        setLoopRegion(std::nullopt);
    }
    Q_EMIT stateChanged();
}

void PlaybackService::cycleRepeatMode()
{
    switch (m_repeatMode) {
    case RepeatMode::Off:
        // Without a known length a section cannot be set, so the cycle passes over it. The steps
        // ask for a mode other than the current one, so the switch-off in setRepeatMode() does not
        // get in the way.
        setRepeatMode(m_duration > 0 ? RepeatMode::Section : RepeatMode::Track);
        return;
    case RepeatMode::Section:
        setRepeatMode(RepeatMode::Track);
        return;
    case RepeatMode::Track:
        setRepeatMode(RepeatMode::All);
        return;
    case RepeatMode::All:
        setRepeatMode(RepeatMode::Off);
        return;
    }
}

// --- monitoring ---

void PlaybackService::toggleSoloBand(int index)
{
    if (!m_currentTrack) {
        return;
    }
    const QList<PlaybackBand> bands = loadSoloBands(m_preferences);
    if (index < 0 || index >= bands.size()) {
        return;
    }
    // remove() tells whether the band was selected: if so it is now off, otherwise it is switched
    // on.
    if (!m_soloBandIndices.remove(index)) {
        m_soloBandIndices.insert(index);
    }
    QList<int> selected = m_soloBandIndices.values();
    // A QSet gives its values in no fixed order; sorting passes the bands on, and names them in
    // the log, in the order of the list.
    std::sort(selected.begin(), selected.end());
    QList<PlaybackBand> chosen;
    QStringList names;
    for (int i : selected) {
        chosen.append(bands[i]);
        names.append(bandEdgeLabel(bands[i].low) + QChar(0x2013) + bandEdgeLabel(bands[i].high));
    }
    m_tap->setPendingBands(chosen);
    Logger::playback().debug(texts::kLogBandSolo.toString().arg(
        names.isEmpty() ? texts::kBandSoloOff.toString() : names.join(u", "_s)));
    Q_EMIT stateChanged();
}

void PlaybackService::setChannelMode(ChannelMode mode)
{
    // A request for Normal does nothing; asking again for the mode in use is what leads back to
    // it.
    if (!m_currentTrack || mode == ChannelMode::Normal) {
        return;
    }
    m_channelMode = mode == m_channelMode ? ChannelMode::Normal : mode;
    // Read at each switch, so a changed phone band takes effect the next time a mode is chosen.
    const PlaybackBand phone = loadPhoneBand(m_preferences);
    m_tap->setPendingMode(m_channelMode, phone.low, phone.high);
    Logger::playback().debug(texts::kLogChannelMode.toString().arg(channelModeName(m_channelMode)));
    Q_EMIT stateChanged();
}

void PlaybackService::applyLoudnessMatching()
{
    const std::optional<double> lufs =
        m_currentTrack ? m_currentTrack->lufsIntegrated : std::optional<double>();
    const double gain = loudnessMatchGainDb(lufs, m_preferences);
    m_loudnessAttenuationDb = gain;
    // A gain in dB becomes an amplitude factor: -6 dB gives 10^(-0.3), about 0.5. A gain of 0 or
    // more leaves the level alone, so matching lowers tracks and does not raise them.
    m_loudnessLinear = gain < 0 ? static_cast<float>(std::pow(10.0, gain / 20.0)) : 1.0f;
    m_backend->setVolume(m_volume * m_loudnessLinear);
    Q_EMIT stateChanged();
}

// --- time, section loop, play counting ---

void PlaybackService::handleTimeTick(double seconds)
{
    if (!m_isPlaying) {
        return;
    }
    // The player's own clock may run on past the track's length (a length the library has
    // just corrected, a file that holds more than its row says): the playhead stops at the end.
    sendTime(m_duration > 0 ? std::min(seconds, m_duration) : seconds);
    // Has to come before the loop's seek, which sets a new mark and would lose the listening time
    // since the last tick.
    accumulateListenTime(m_currentTime);
    if (m_repeatMode == RepeatMode::Section && m_loopRegion &&
        m_currentTime >= m_loopRegion->end - kLoopEndWindow) {
        // A plain seek is enough, as the item is still playing; restartAt() is for one that has
        // ended.
        seek(m_loopRegion->start);
    }
}

void PlaybackService::markListening()
{
    // Clock and playhead are taken together, as the next tick measures both from here. The totals
    // do not change.
    m_listenMark = ListenMark{now(), m_currentTime};
}

void PlaybackService::accumulateListenTime(double position)
{
    const double at = now();
    // Without a mark, as after a pause, this call just sets one. Once the play is recorded the
    // totals stand still.
    if (m_listenMark && !m_listen.recorded) {
        // Only what the playhead moved counts: a player that says it plays while its time
        // stands still (an output that takes no audio) adds nothing. The wall clock bounds the
        // total, so a playhead that runs ahead never counts more than the time spent playing;
        // a playhead that moves in steps coarser than the ticks loses nothing.
        const double step = at - m_listenMark->clock;
        if (step > 0) {
            m_listen.playingSeconds += std::min(step, ListenTracker::kLongestStep);
        }
        const double advanced = position - m_listenMark->position;
        if (advanced > 0) {
            // Say the clock takes playingSeconds from 5.0 to 5.1 while the playhead moves 0.3 on
            // from 4.9 listened: the sum of 5.2 is held to 5.1, provided neither step reaches
            // kLongestStep.
            m_listen.listenedSeconds =
                std::min(m_listen.listenedSeconds + std::min(advanced, ListenTracker::kLongestStep),
                         m_listen.playingSeconds);
            if (m_listen.listenedSeconds >= ListenTracker::kCountedSeconds) {
                // Set before the write is handed off, so that the next tick does not count the
                // same play again while it is under way.
                m_listen.recorded = true;
                recordPlay();
            }
        }
    }
    m_listenMark = ListenMark{at, position};
}

void PlaybackService::recordPlay()
{
    if (!m_currentTrack) {
        return;
    }
    const QString trackId = m_currentTrack->id;
    // Taken now rather than in the worker, because the write may wait and the time should be that
    // of the play.
    const QString playedAt = m_hooks.nowText ? m_hooks.nowText() : isoNow();
    std::shared_ptr<PlaybackLibrary> library = m_library;
    QPointer<PlaybackService> self(this);
    runOffThread([self, library, trackId, playedAt]() -> TaskRunner::Continuation {
        Result<void> written = library->writePlayCount(trackId, playedAt);
        return [self, trackId, playedAt, written] {
            if (!written) {
                Logger::database().logError(texts::kStagePlayCount.toString(), written.error());
                return;
            }
            // The hook hears of the play after the write has succeeded, with the same time that
            // was written.
            if (self && self->m_hooks.postPlayRecorded) {
                self->m_hooks.postPlayRecorded(trackId, playedAt);
            }
            Logger::playback().info(texts::kLogRecordedPlay.toString().arg(trackId));
        };
    });
}

void PlaybackService::ensureLoopRegion()
{
    if (!m_currentTrack || !(m_duration > 0)) {
        return;
    }
    const QString& id = m_currentTrack->id;
    LoopRegion region;
    if (const auto remembered = m_loopRegionsByTrackId.constFind(id);
        remembered != m_loopRegionsByTrackId.constEnd()) {
        // The remembered region may date from when the track had another length, so it is fitted
        // again before use.
        region = remembered->clamped(m_duration);
    } else {
        // Depends on the playhead, so m_currentTime has to be that of this track by now.
        region = LoopRegion::defaultRegion(m_duration, m_currentTime);
    }
    m_loopRegionsByTrackId.insert(id, region);
    setLoopRegion(region);
}

void PlaybackService::setLoopStart(double seconds)
{
    if (!m_currentTrack || !(m_duration > 0)) {
        return;
    }
    // Without a region the default one supplies the other edge, so either edge may be set first.
    const LoopRegion kept = m_loopRegion.value_or(LoopRegion::defaultRegion(m_duration, m_currentTime));
    const LoopRegion region = LoopRegion{seconds, kept.end}.clamped(m_duration);
    // Remembered as well, so the choice survives a change of mode or track as long as the service
    // lives.
    m_loopRegionsByTrackId.insert(m_currentTrack->id, region);
    setLoopRegion(region);
}

void PlaybackService::setLoopEnd(double seconds)
{
    if (!m_currentTrack || !(m_duration > 0)) {
        return;
    }
    const LoopRegion kept = m_loopRegion.value_or(LoopRegion::defaultRegion(m_duration, m_currentTime));
    const LoopRegion region = LoopRegion{kept.start, seconds}.clamped(m_duration);
    m_loopRegionsByTrackId.insert(m_currentTrack->id, region);
    setLoopRegion(region);
}

// --- publishing ---

void PlaybackService::setCurrentTrack(std::optional<PlaybackTrack> track)
{
    const QString before = currentTrackId();
    m_currentTrack = std::move(track);
    // Listeners hear of a change of id; a new row of the same track goes unannounced here. The
    // track is already in place when the signal goes out, so they can read it.
    if (currentTrackId() != before) {
        Q_EMIT currentTrackIdChanged(currentTrackId());
    }
}

void PlaybackService::setPlaying(bool playing)
{
    if (m_isPlaying == playing) {
        return;
    }
    m_isPlaying = playing;
    Q_EMIT playingChanged(playing);
    Q_EMIT stateChanged();
}

void PlaybackService::setRepeatModeValue(RepeatMode mode)
{
    // Emits nothing by itself: setRepeatMode() and stop() announce the new mode once their other
    // changes are made.
    m_repeatMode = mode;
}

void PlaybackService::setLoopRegion(std::optional<LoopRegion> region)
{
    if (m_loopRegion == region) {
        return;
    }
    m_loopRegion = region;
    Q_EMIT loopRegionChanged();
}

void PlaybackService::setFailureMessage(const QString& message, const QString& name)
{
    if (m_failureMessage == message) {
        return;
    }
    // The name is set before the signal, so that a listener reading it gets the one that goes with
    // the message.
    m_failureName = name;
    m_failureMessage = message;
    Q_EMIT failureMessageChanged(message);
}

void PlaybackService::sendTime(double seconds)
{
    m_currentTime = seconds;
    // Sent even if the time is unchanged, so a seek to the present place is reported too.
    Q_EMIT timeUpdated(seconds);
}

double PlaybackService::now() const
{
    if (m_hooks.monotonicSeconds) {
        return m_hooks.monotonicSeconds();
    }
    // Listening time uses differences of this clock alone; a steady one does not jump when the
    // system time is set.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PlaybackService::runOffThread(TaskRunner::Work work)
{
    m_runner->run(std::move(work));
}

}  // namespace quelto::playback
