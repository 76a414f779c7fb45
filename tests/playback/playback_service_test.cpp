/*
 * Drives a PlaybackService through scripted doubles: a player that records its calls, a runner
 * that holds background work back, and an in-memory library. A typical test builds a queue, starts
 * a track and drains the jobs, then plays the part of the player with ticks, an end or a seek
 * completion, and compares the service's state with the recorded calls. The fixture's clock and
 * rows feed the service's hooks, so time and library rows change only when a test changes them.
 * Work the service hands to the runner has no effect until drain() or runOne(), so a check made
 * earlier sees the state before the file was resolved.
 */
#include "playback/playback_service.h"

#include <gtest/gtest.h>

#include <deque>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "playback/playback_library.h"
#include "platform/preferences.h"
#include "support/log_capture.h"

namespace quelto::playback {
namespace {

using analysis::AnalysisStatus;
using Status = AudioBackend::Status;

// A player that does what it is told and reports only what the test scripts.
class FakeBackend final : public AudioBackend {
public:
    // Loads, unloads, plays, pauses and seeks as text, in call order. Volume changes are left out,
    // so they do not disturb the expected lists.
    QStringList calls;
    double time = 0;
    // play() and pause() do not touch this. A test that needs the player to claim another status
    // sets it directly or goes through report().
    Status state = Status::Paused;
    // Counts up with each load. end() and failOpen() report about this number, so they concern the
    // latest load.
    quint64 item = 0;
    float volume = 1;

    // The suffix lets an expected list tell a file opened to stay paused from one opened to play.
    // The time is left as it was, so a new item does not start at 0 by itself.
    quint64 load(const QString& path, Clock::time_point requestedAt) override
    {
        calls.append(QStringLiteral("load ") + path +
                     (requestedAt == kNotAskedYet ? QStringLiteral(" (not asked to start)")
                                                  : QString()));
        return ++item;
    }
    void unload() override { calls.append(QStringLiteral("unload")); }
    void play() override { calls.append(QStringLiteral("play")); }
    void pause() override { calls.append(QStringLiteral("pause")); }
    // The time jumps at once, but a completion is never sent from here: a nonzero token asks for
    // one, and the test answers it with finishSeek().
    void seek(double seconds, quint64 token) override
    {
        calls.append(QStringLiteral("seek %1").arg(seconds) +
                     (token ? QStringLiteral(" with completion") : QString()));
        lastToken = token;
        time = seconds;
    }
    double currentTime() const override { return time; }
    Status status() const override { return state; }
    void setVolume(float v) override { volume = v; }

    void report(Status s)
    {
        // Stored before the signal goes out, so a slot that asks status() gets the new value.
        state = s;
        Q_EMIT statusChanged();
    }
    void end() { Q_EMIT itemEnded(item); }
    void finishSeek(quint64 token, bool ok) { Q_EMIT seekFinished(token, ok); }
    // The detail text differs from the message the service shows, so a test can tell that the
    // service words its own.
    void failOpen(OpenFailure failure)
    {
        Q_EMIT openFailed(item, failure, QStringLiteral("no output device"));
    }
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

    // Token of the latest seek, 0 when that seek asked for no completion.
    quint64 lastToken = 0;
};

// Runs the off-thread work only when the test says so, in the order it was asked for.
class ManualRunner final : public TaskRunner {
public:
    // The oldest job is at the front. Tests also read the size to see what has been queued but not
    // yet run.
    std::deque<Work> jobs;
    void run(Work work) override { jobs.push_back(std::move(work)); }
    // Runs the oldest job and its continuation; false when there was none.
    bool runOne()
    {
        if (jobs.empty()) {
            return false;
        }
        // The job leaves the queue before it runs, so after runOne() the queue holds only the jobs
        // still waiting and those this one added.
        Work work = std::move(jobs.front());
        jobs.pop_front();
        // Work returns what should follow it, or an empty continuation when nothing does. Both
        // parts run on the test's own thread.
        if (Continuation next = work()) {
            next();
        }
        return true;
    }
    void drain()
    {
        // Also runs jobs that were queued while draining, so a chain such as skipping several
        // tracks settles in one call.
        while (runOne()) {
        }
    }
};

// In-memory library in which the text of a bookmark scripts the outcome of resolve(): one listed
// in unresolvable fails, "stale" succeeds with a refreshed bookmark, and other texts resolve to
// the stored path.
class FakeLibrary final : public PlaybackLibrary {
public:
    // Keyed by track id; a track without an entry has no bookmark.
    QHash<QString, QByteArray> bookmarks;
    // Holds bookmark texts, not track ids, so several tracks can fail through one entry.
    QSet<QString> unresolvable;
    // Ids of the plays written successfully, one entry per write, so a play counted twice shows up
    // as two entries.
    QStringList counted;
    // Affects only writePlayCount(); refreshed bookmarks are still stored.
    bool failWrites = false;
    int refreshedStored = 0;
    // Kept apart from bookmarks, so storing a refreshed one does not change what loadBookmark()
    // returns next.
    QHash<QString, QByteArray> storedBookmarks;

    std::optional<QByteArray> loadBookmark(const QString& trackId) override
    {
        // value() would return an empty bookmark for an unknown id; the check keeps "none"
        // distinct from "empty".
        if (!bookmarks.contains(trackId)) {
            return std::nullopt;
        }
        return bookmarks.value(trackId);
    }
    Result<import::ResolveResult, import::BookmarkError> resolve(
        const std::optional<QByteArray>& bookmark, const QString& storedPath) override
    {
        // Matches on the bookmark's text and needs the optional to hold a value.
        if (unresolvable.contains(QString::fromUtf8(*bookmark))) {
            return fail(import::BookmarkError{import::BookmarkError::Kind::ResolutionFailed,
                                              storedPath, std::nullopt});
        }
        import::ResolveResult result;
        result.path = storedPath;
        if (*bookmark == "stale") {
            result.isStale = true;
            result.refreshedBookmark = QByteArray("fresh");
        }
        return result;
    }
    void persistRefreshedBookmark(const QString& trackId, const QByteArray& bookmark) override
    {
        ++refreshedStored;
        storedBookmarks.insert(trackId, bookmark);
    }
    Result<void> writePlayCount(const QString& trackId, const QString&) override
    {
        // Fails before anything is appended, so counted lists only plays that were really written.
        if (failWrites) {
            return fail(QStringLiteral("database"), 5, QStringLiteral("database is locked"));
        }
        counted.append(trackId);
        return {};
    }
};

// One call of the postTrackUnreachable hook. The comparison lets a test check a whole list at
// once, including its order.
struct Notice {
    QString trackId;
    bool alert;
    friend bool operator==(const Notice&, const Notice&) = default;
};

class PlaybackServiceTest : public testing::Test {
protected:
    PlaybackServiceTest()
    {
        auto backend = std::make_unique<FakeBackend>();
        // Taken before the pointer moves into the service, which owns the player from then on. The
        // same goes for jobs: both stay usable only while service lives.
        fake = backend.get();
        auto runner = std::make_unique<ManualRunner>();
        jobs = runner.get();
        library = std::make_shared<FakeLibrary>();
        PlaybackService::Hooks hooks;
        hooks.postTrackUnreachable = [this](const QString& id, const QString&, bool alert) {
            notices.append({id, alert});
        };
        hooks.postPlayRecorded = [this](const QString& id, const QString& at) {
            recorded.append(id + QStringLiteral(" ") + at);
        };
        // Read anew at each call, so a test moves time on by changing clock, and real time plays
        // no part.
        hooks.monotonicSeconds = [this] { return clock; };
        // A fixed text, so a recorded play can be compared as a whole string.
        hooks.nowText = [] { return QStringLiteral("2026-05-01T12:34:56Z"); };
        // Without a row the service plays from the queue's own copy of the track, as in the tests
        // that leave rows empty.
        hooks.latestTrack = [this](const QString& id) -> std::optional<PlaybackTrack> {
            return rows.contains(id) ? std::optional(rows.value(id)) : std::nullopt;
        };
        service = std::make_unique<PlaybackService>(std::move(backend),
                                                    std::make_shared<EqTapState>(), prefs,
                                                    library, std::move(hooks), std::move(runner));
    }

    // The default status is Completed, so moving through the queue does not pass the track over.
    // Hash and loudness keep their defaults until a test sets them.
    static PlaybackTrack track(const QString& id, double duration = 200,
                               AnalysisStatus status = AnalysisStatus::Completed)
    {
        PlaybackTrack t;
        t.id = id;
        t.filePath = QStringLiteral("/music/") + id + QStringLiteral(".flac");
        t.title = id;
        t.durationSeconds = duration;
        t.analysisStatus = status;
        return t;
    }

    // Tracks "A", "B", ... with bookmarks.
    PlaybackQueue queueOf(int count, double duration = 200)
    {
        std::vector<PlaybackTrack> tracks;
        for (int i = 0; i < count; ++i) {
            // Ids follow the character codes, so they stay distinct beyond 26 tracks: with 40, the
            // last one is 'A' + 39, which is 'h'.
            const QString id(QChar(u'A' + i));
            tracks.push_back(track(id, duration));
            // Overwrites an earlier entry, so a test that wants a missing or failing bookmark must
            // change it after building the queue.
            library->bookmarks.insert(id, "ok");
        }
        return makeQueue(std::move(tracks));
    }

    // On return the track has been loaded or has failed, since the jobs are drained. The index
    // must lie within the queue; a test that wants to look in between calls play() itself.
    void start(const PlaybackQueue& queue, int index)
    {
        service->play((*queue)[static_cast<std::size_t>(index)], queue);
        jobs->drain();
    }

    // Advances the clock by `seconds` in ticks of at most 0.2 s while playing.
    void listen(double seconds)
    {
        // The small tolerance prevents an extra tick when the summed 0.2 steps land a hair below
        // the requested time.
        for (double done = 0; done < seconds - 1e-9; done += 0.2) {
            // The last tick gives the clock only what is left, while the playhead still moves a
            // full 0.2. So listen(2.9) makes 15 ticks: 2.9 s on the clock and 3.0 s on the
            // playhead.
            clock += std::min(0.2, seconds - done);
            fake->time += 0.2;
            service->handleTimeTick(fake->time);
        }
        // A play count that fell due during the ticks is written by a job, so it shows only after
        // this.
        jobs->drain();
    }

    QTemporaryDir dir;
    // Members are built in the order they are declared, and this initializer needs the path of
    // dir, so it has to come after it.
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    FakeBackend* fake = nullptr;
    ManualRunner* jobs = nullptr;
    std::shared_ptr<FakeLibrary> library;
    std::unique_ptr<PlaybackService> service;
    QList<Notice> notices;
    QStringList recorded;
    // In seconds, as the service reads it through monotonicSeconds. listen() moves it, and tests
    // add to it directly to let time pass during a pause.
    double clock = 1000;
    // The library's rows as they stand now, by id (Hooks::latestTrack); none for the others.
    QHash<QString, PlaybackTrack> rows;
};

TEST_F(PlaybackServiceTest, PlayLoadsTheResolvedFileAndPublishesTheTrack)
{
    QStringList ids;
    QObject::connect(service.get(), &PlaybackControls::currentTrackIdChanged,
                     [&ids](const QString& id) { ids.append(id); });
    const PlaybackQueue queue = queueOf(3);
    service->play((*queue)[1], queue);
    EXPECT_FALSE(service->hasCurrentTrack()) << "the file is resolved off the GUI thread";
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("B"));
    EXPECT_TRUE(service->isPlaying());
    EXPECT_EQ(service->duration(), 200);
    EXPECT_EQ(fake->calls, (QStringList{QStringLiteral("load /music/B.flac"), QStringLiteral("play")}));
    // Holds one entry for each change signal, so publishing the same track twice would fail here.
    EXPECT_EQ(ids, QStringList{QStringLiteral("B")});
}

TEST_F(PlaybackServiceTest, PreviousRestartsAfterThreeSeconds)
{
    // The limit is strict: at exactly 3.0 s previous still moves back to A, and from just above it
    // restarts B.
    const std::pair<double, const char*> cases[] = {{3.0, "A"}, {3.1, "B"}};
    for (const auto& [at, expected] : cases) {
        SCOPED_TRACE(at);
        const PlaybackQueue queue = queueOf(3);
        start(queue, 1);
        service->seek(at);
        service->playPrevious();
        jobs->drain();
        EXPECT_EQ(service->currentTrackId(), QString::fromLatin1(expected));
        if (QString::fromLatin1(expected) == u"B") {
            EXPECT_EQ(service->currentTime(), 0);
        }
    }
}

TEST_F(PlaybackServiceTest, PreviousAtTheFirstTrackRestartsIt)
{
    const PlaybackQueue queue = queueOf(3);
    start(queue, 0);
    // At 2 s previous would normally move back a track. The first one has none before it, so it
    // restarts instead.
    service->seek(2);
    service->playPrevious();
    EXPECT_EQ(fake->calls.last(), QStringLiteral("seek 0"));
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("A"));
}

TEST_F(PlaybackServiceTest, NextAtTheLastTrackIsInertButItsEndStartsTheFirstUnderRepeatAll)
{
    const PlaybackQueue queue = queueOf(3);
    start(queue, 2);
    service->setRepeatMode(RepeatMode::All);
    // Asking for the next track does not wrap around, even under repeat all. Only the track's own
    // end goes round to the first.
    service->playNext();
    jobs->drain();
    EXPECT_EQ(fake->count(QStringLiteral("load /music/A.flac")), 0);
    fake->end();
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("A"));
}

TEST_F(PlaybackServiceTest, EndOfTheQueueLeavesTheTrackAtItsEnd)
{
    const PlaybackQueue queue = queueOf(2);
    start(queue, 1);
    fake->end();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("B"));
    EXPECT_FALSE(service->isPlaying());
    // The playhead is set to the track's length, not read from the player, whose time still stands
    // at 0 here.
    EXPECT_EQ(service->currentTime(), 200);
    service->togglePlayPause();
    EXPECT_EQ(service->currentTime(), 0) << "resuming at the end starts again";
    EXPECT_TRUE(service->isPlaying());
}

TEST_F(PlaybackServiceTest, RepeatAllOnOneTrackRestartsWithoutAnotherPlay)
{
    const PlaybackQueue queue = queueOf(1);
    start(queue, 0);
    service->setRepeatMode(RepeatMode::All);
    fake->end();
    // With a queue of one, the round goes back to the same item by a seek, so the file is not
    // loaded a second time and no new play begins.
    EXPECT_EQ(fake->count(QStringLiteral("load /music/A.flac")), 1);
    EXPECT_EQ(fake->calls.last(), QStringLiteral("seek 0 with completion"));
    // Answers the restart's token, as the player does once it has reached the start.
    fake->finishSeek(fake->lastToken, true);
    EXPECT_TRUE(service->isPlaying());
}

TEST_F(PlaybackServiceTest, ShuffleIsRefusedUnderSectionAndTrackRepeat)
{
    const PlaybackQueue queue = queueOf(5);
    start(queue, 0);
    for (RepeatMode mode : {RepeatMode::Section, RepeatMode::Track}) {
        // Back to Off first, so that each mode is chosen from the same state.
        service->setRepeatMode(RepeatMode::Off);
        service->setRepeatMode(mode);
        ASSERT_EQ(service->repeatMode(), mode);
        service->setShuffle(true);
        EXPECT_FALSE(service->isShuffleOn());
    }
    service->setRepeatMode(RepeatMode::Off);
    service->setShuffle(true);
    EXPECT_TRUE(service->isShuffleOn());
    service->setRepeatMode(RepeatMode::Track);
    EXPECT_FALSE(service->isShuffleOn()) << "choosing track repeat switches shuffle off";
    service->setRepeatMode(RepeatMode::Track);
    EXPECT_EQ(service->repeatMode(), RepeatMode::Off) << "choosing the active mode again";
}

TEST_F(PlaybackServiceTest, ShuffledOrderIsAPermutationKeptForTheSameQueue)
{
    const PlaybackQueue queue = queueOf(40);
    start(queue, 0);
    service->setShuffle(true);
    std::vector<int> order = service->playOrder();
    std::vector<int> sorted = order;
    // The order holds indices into the queue. Sorted, they must read 0 to 39, which proves that
    // each track appears exactly once.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
    }
    // The same ids in a new snapshot keep the order; another order rebuilds it.
    std::vector<PlaybackTrack> copy(queue->begin(), queue->end());
    start(makeQueue(copy), 3);
    EXPECT_EQ(service->playOrder(), order);
    std::swap(copy[0], copy[1]);
    // With shuffle off the order is that of the queue itself, so it runs from 0 to 39 whatever was
    // swapped.
    service->setShuffle(false);
    start(makeQueue(copy), 3);
    EXPECT_EQ(service->playOrder().front(), 0);
    EXPECT_EQ(service->playOrder().back(), 39);
}

TEST_F(PlaybackServiceTest, RestartCompletionAfterAPauseIsIgnored)
{
    const PlaybackQueue queue = queueOf(2);
    start(queue, 0);
    service->setRepeatMode(RepeatMode::Track);
    fake->end();
    const quint64 token = fake->lastToken;
    // A nonzero token shows that the end was answered with a restart that waits for its
    // completion. The pause below falls into that wait and must win over it.
    ASSERT_NE(token, 0u);
    service->togglePlayPause();
    ASSERT_FALSE(service->isPlaying());
    // Counted after the pause, so a play() caused by the late completion would show as a
    // difference.
    const int plays = fake->count(QStringLiteral("play"));
    fake->finishSeek(token, true);
    EXPECT_FALSE(service->isPlaying());
    EXPECT_EQ(fake->count(QStringLiteral("play")), plays);
}

TEST_F(PlaybackServiceTest, PlayerPausesAreInterruptionsUnlessNearTheEnd)
{
    // The tracks last 200 s. A pause reported at 100 s shows as paused, whereas one at 199.8 s,
    // just before the end, leaves the service playing, ready for the end to be handled.
    const std::pair<double, bool> cases[] = {{100, false}, {199.8, true}};
    for (const auto& [at, stillPlaying] : cases) {
        SCOPED_TRACE(at);
        const PlaybackQueue queue = queueOf(2);
        start(queue, 0);
        fake->time = at;
        fake->report(Status::Paused);
        // Gives events queued by the status change their turn before the state is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(service->isPlaying(), stillPlaying);
        fake->report(Status::Playing);
        QCoreApplication::processEvents();
        EXPECT_TRUE(service->isPlaying()) << "the player playing again shows as playing";
    }
}

TEST_F(PlaybackServiceTest, UnreachableMarkedTracksAreSkippedSilently)
{
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("A")),
                                      track(QStringLiteral("B"), 200, AnalysisStatus::Unreachable),
                                      track(QStringLiteral("C"), 200, AnalysisStatus::Unreachable),
                                      track(QStringLiteral("D"))};
    for (const auto& t : tracks) {
        library->bookmarks.insert(t.id, "ok");
    }
    const PlaybackQueue queue = makeQueue(tracks);
    start(queue, 0);
    service->playNext();
    jobs->drain();
    // Going forward passes over B and C, both marked unreachable. No notice is posted, because
    // neither of them was tried.
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("D"));
    EXPECT_TRUE(notices.isEmpty());
    // Within the first 3 s previous leaves D rather than restarting it, so the way back over C and
    // B is tested too.
    service->seek(1);
    service->playPrevious();
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("A"));
    // Started directly, an unreachable-marked track is tried like any other.
    service->play(tracks[1], queue);
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("B"));
}

TEST_F(PlaybackServiceTest, TracksThatCannotBeOpenedAreReportedAndTheLastAlerts)
{
    const PlaybackQueue queue = queueOf(4);
    // B, C and D fail in two different ways, and each must be reported alike. The changes come
    // after queueOf(), which gave them working bookmarks.
    library->bookmarks.remove(QStringLiteral("B"));                // no bookmark
    library->bookmarks.insert(QStringLiteral("C"), "missing");    // does not resolve
    library->bookmarks.insert(QStringLiteral("D"), "missing");
    library->unresolvable.insert(QStringLiteral("missing"));
    start(queue, 0);
    service->playNext();
    jobs->drain();
    // One drain walks the whole chain, each failure leading to the next track. Only D alerts,
    // because no track is left to try after it.
    EXPECT_EQ(notices, (QList<Notice>{{QStringLiteral("B"), false},
                                      {QStringLiteral("C"), false},
                                      {QStringLiteral("D"), true}}));
    EXPECT_FALSE(service->hasCurrentTrack());
    EXPECT_EQ(service->failedPlayId(), QStringLiteral("D"));
    EXPECT_TRUE(service->hasActiveTrack());
    EXPECT_FALSE(service->isPlaying());

    // From the failed track, pause does nothing and previous goes on from its place.
    service->togglePlayPause();
    EXPECT_FALSE(service->isPlaying());
    notices.clear();
    // The failed D still marks the place in the queue. Going back tries C and then B, which fail
    // without an alert because another track remains to be tried each time, until A opens.
    service->playPrevious();
    jobs->drain();
    EXPECT_EQ(notices, (QList<Notice>{{QStringLiteral("C"), false}, {QStringLiteral("B"), false}}));
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("A"));
    EXPECT_FALSE(service->failedPlayId());
}

TEST_F(PlaybackServiceTest, ATrackStartedDirectlyWithoutABookmarkAlerts)
{
    const PlaybackQueue queue = queueOf(2);
    library->bookmarks.remove(QStringLiteral("A"));
    // A track started directly does not move on to the next when it fails. So it alerts at once,
    // although B could have played.
    start(queue, 0);
    EXPECT_EQ(notices, (QList<Notice>{{QStringLiteral("A"), true}}));
    EXPECT_EQ(service->failedPlayId(), QStringLiteral("A"));
    service->playNext();
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("B"));
}

TEST_F(PlaybackServiceTest, ASupersededPlayIsDropped)
{
    const PlaybackQueue queue = queueOf(3);
    // Both plays wait in the runner at the same time. When the first is resolved it has already
    // been overtaken, so its file must not reach the player at all.
    service->play((*queue)[0], queue);
    service->play((*queue)[2], queue);
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("C"));
    EXPECT_EQ(fake->count(QStringLiteral("load /music/A.flac")), 0);
    service->play((*queue)[1], queue);
    service->stop();
    jobs->drain();
    EXPECT_FALSE(service->hasActiveTrack()) << "a stop drops the play still opening";
}

TEST_F(PlaybackServiceTest, ARefreshedBookmarkIsStored)
{
    const PlaybackQueue queue = queueOf(1);
    // This text makes resolve() succeed and hand back a refreshed bookmark.
    library->bookmarks.insert(QStringLiteral("A"), "stale");
    start(queue, 0);
    EXPECT_EQ(library->refreshedStored, 1);
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("A"));
}

// The refreshed bookmark is written by a task of its own: the track is already playing when
// that write has not even started (it may wait behind an import holding the writer).
TEST_F(PlaybackServiceTest, ARefreshedBookmarkIsStoredWithoutPlaybackWaitingForIt)
{
    const PlaybackQueue queue = queueOf(1);
    library->bookmarks.insert(QStringLiteral("A"), "stale");
    service->play((*queue)[0], queue);
    ASSERT_TRUE(jobs->runOne());  // resolving the file
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("A"));
    EXPECT_EQ(fake->calls, (QStringList{QStringLiteral("load /music/A.flac"), QStringLiteral("play")}));
    EXPECT_EQ(library->refreshedStored, 0);
    ASSERT_EQ(jobs->jobs.size(), 1u) << "the write is queued as its own task";
    jobs->drain();
    EXPECT_EQ(library->storedBookmarks.value(QStringLiteral("A")), QByteArray("fresh"));
}

TEST_F(PlaybackServiceTest, NoOutputDeviceFailsTheAttemptWithAMessageAndNoUnreachableNotice)
{
    const PlaybackQueue queue = queueOf(2);
    start(queue, 0);
    // The file had been found and loaded, so this failure concerns the output and not the track.
    // It needs no drain, since the service reacts to the signal directly.
    fake->failOpen(AudioBackend::OpenFailure::NoOutputDevice);
    EXPECT_FALSE(service->hasCurrentTrack());
    EXPECT_EQ(service->failedPlayId(), QStringLiteral("A"));
    EXPECT_EQ(service->failureMessage(), QStringLiteral("No audio output device is available."));
    EXPECT_TRUE(notices.isEmpty());
    service->playNext();
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("B"));
    // A later start that succeeds clears the message of the failed attempt.
    EXPECT_TRUE(service->failureMessage().isEmpty());
}

TEST_F(PlaybackServiceTest, StopKeepsTheQueueButNothingToMoveFrom)
{
    const PlaybackQueue queue = queueOf(3);
    start(queue, 1);
    service->setRepeatMode(RepeatMode::Section);
    service->stop();
    EXPECT_FALSE(service->hasActiveTrack());
    EXPECT_EQ(service->repeatMode(), RepeatMode::Off);
    EXPECT_FALSE(service->loopRegion());
    EXPECT_EQ(service->queue(), queue);
    // The queue is still there, but next needs an active track to count from, so nothing is
    // started.
    service->playNext();
    jobs->drain();
    EXPECT_FALSE(service->hasActiveTrack());
}

// --- time, loops, loudness, play counts ---

TEST_F(PlaybackServiceTest, TwelveSecondsAcrossPausesCountOnce)
{
    const PlaybackQueue queue = queueOf(2);
    start(queue, 0);
    // Four rounds of 2.9 s make 11.6 s, just short of the twelve that count as a play; the 0.5 s
    // below brings it to 12.1. If the pauses of 100 s counted, the first one would already be
    // enough.
    for (int i = 0; i < 4; ++i) {
        listen(2.9);
        service->togglePlayPause();
        clock += 100;  // paused: never counted
        service->togglePlayPause();
    }
    EXPECT_TRUE(library->counted.isEmpty());
    listen(0.5);
    EXPECT_EQ(library->counted, QStringList{QStringLiteral("A")});
    EXPECT_EQ(recorded, QStringList{QStringLiteral("A 2026-05-01T12:34:56Z")});
    // Listening on adds nothing: one start of a track is counted at most once.
    listen(30);
    EXPECT_EQ(library->counted.size(), 1);
}

// Listening is what the playhead moved while playing, never more than the time spent playing.
// Ticks of 0.25 s and moves in eighths of a second keep the sums exact.
TEST_F(PlaybackServiceTest, OnlyAudioThePlayheadMovedThroughCounts)
{
    struct Case {
        const char* name;
        std::vector<double> moves;  // the playhead's move at each tick, repeated
        double countsAt;            // seconds of ticks until the play counts; 0: never
    };
    // At half speed, 12 s of audio take 24 s of clock; at double speed the clock is the limit, so
    // the play still needs 12 s. In the last case moves of 0.5 at every other tick average normal
    // speed. Capping each tick by itself at 0.25 would lose half of them and count at 24, so time
    // must carry over between ticks.
    const Case cases[] = {
        {"playing", {0.25}, 12},
        {"says it plays while its time stands still", {0}, 0},
        {"at half speed", {0.125}, 24},
        {"running ahead of the clock", {0.5}, 12},
        {"moving every other tick", {0, 0.5}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library->counted.clear();
        // The fake keeps its time from one load to the next, so each case puts it back by hand
        // before the start.
        fake->time = 0;
        const PlaybackQueue queue = queueOf(1);
        start(queue, 0);
        // The player claims to be playing in each case, which shows that its status alone earns no
        // listening time.
        fake->state = Status::Playing;
        const double started = clock;
        double countedAt = 0;
        // Thirty seconds are enough for the slowest case that counts, which needs 24.
        for (std::size_t tick = 0; clock - started < 30; ++tick) {
            clock += 0.25;
            fake->time += c.moves[tick % c.moves.size()];
            service->handleTimeTick(fake->time);
            jobs->drain();
            // Keeps the first moment only; 0 means that the play has not been counted.
            if (countedAt == 0 && !library->counted.isEmpty()) {
                countedAt = clock - started;
            }
        }
        EXPECT_EQ(countedAt, c.countsAt);
        EXPECT_EQ(library->counted.size(), c.countsAt > 0 ? 1 : 0) << "once";
        service->stop();
    }
}

TEST_F(PlaybackServiceTest, SeekingForwardNeverCounts)
{
    const PlaybackQueue queue = queueOf(1);
    start(queue, 0);
    service->seek(150);
    listen(0.2);
    service->seek(190);
    listen(0.2);
    // The jumps to 150 and 190 s are not listening. Only the two ticks of 0.2 s can add anything,
    // so the sum stays far below twelve.
    EXPECT_LT(service->listenTracker().listenedSeconds, 1);
    EXPECT_TRUE(library->counted.isEmpty());
}

TEST_F(PlaybackServiceTest, ShortTracksCountAtTheirEnd)
{
    struct Case {
        const char* name;
        double duration;
        double listened;
        bool ends;
        int counts;
    };
    // A track too short to reach twelve seconds counts when it plays to its end, but not when it
    // is stopped before. A length of 0 means unknown, and then the end after 5 s does not count.
    const Case cases[] = {
        {"5 s to the end", 5, 5, true, 1},
        {"5 s stopped after 3 s", 5, 3, false, 0},
        {"unknown length to its end", 0, 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library->counted.clear();
        std::vector<PlaybackTrack> tracks{track(QStringLiteral("S"), c.duration)};
        library->bookmarks.insert(QStringLiteral("S"), "ok");
        start(makeQueue(tracks), 0);
        listen(c.listened);
        if (c.ends) {
            fake->end();
        } else {
            service->stop();
        }
        // The count is written by a job, so it must run before the result is read.
        jobs->drain();
        EXPECT_EQ(library->counted.size(), c.counts);
    }
}

TEST_F(PlaybackServiceTest, RepeatTrackCountsOnce)
{
    const PlaybackQueue queue = queueOf(1, 8);
    start(queue, 0);
    service->setRepeatMode(RepeatMode::Track);
    // Five rounds of 8 s reach the end of a short track five times and make 40 s in all, yet
    // together they are a single play.
    for (int i = 0; i < 5; ++i) {
        listen(8);
        fake->end();
        // The restart waits for this completion before the next round plays.
        fake->finishSeek(fake->lastToken, true);
        jobs->drain();
    }
    EXPECT_EQ(library->counted.size(), 1);
}

TEST_F(PlaybackServiceTest, AFailedPlayCountWriteIsLogged)
{
    // Has to exist before the write fails, so that the message is caught.
    testing_support::LogCapture log;
    library->failWrites = true;
    const PlaybackQueue queue = queueOf(1);
    start(queue, 0);
    listen(13);
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("play_count")).size(), 1);
    // The tracker's own flag is set even though the write failed, unlike the fixture's recorded
    // list, which stays empty.
    EXPECT_TRUE(service->listenTracker().recorded) << "never written again";
}

TEST_F(PlaybackServiceTest, SectionLoopJumpsBackToItsStart)
{
    const PlaybackQueue queue = queueOf(2);
    start(queue, 0);
    service->setRepeatMode(RepeatMode::Section);
    ASSERT_TRUE(service->loopRegion());
    // The default region depends on the length of the track: 40 to 70 of 200 s, which is 20 to 35
    // percent.
    EXPECT_EQ(*service->loopRegion(), (LoopRegion{40, 70}));
    // Choosing section repeat moves the playhead to the start of the region at once.
    EXPECT_EQ(fake->calls.last(), QStringLiteral("seek 40"));
    // The jump back comes slightly before the region's end: 69.98 already counts as having reached
    // 70.
    fake->time = 69.98;
    service->handleTimeTick(69.98);
    EXPECT_EQ(fake->calls.last(), QStringLiteral("seek 40"));
    EXPECT_EQ(service->currentTime(), 40);

    // Its end at the end of the track restarts at the start of the region.
    service->setLoopEnd(200);
    fake->end();
    EXPECT_EQ(fake->calls.last(), QStringLiteral("seek 40 with completion"));

    // The same track again keeps the mode and the region; another turns it off.
    start(queue, 0);
    EXPECT_EQ(service->repeatMode(), RepeatMode::Section);
    EXPECT_EQ(*service->loopRegion(), (LoopRegion{40, 200}));
    start(queue, 1);
    EXPECT_EQ(service->repeatMode(), RepeatMode::Off);
    EXPECT_FALSE(service->loopRegion());
}

TEST_F(PlaybackServiceTest, LoopMarkersWithoutARegionKeepTheDefaultsOtherEdge)
{
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("A"), 60)};
    library->bookmarks.insert(QStringLiteral("A"), "ok");
    start(makeQueue(tracks), 0);
    // There is no region yet, so the end comes from the default one. For 60 s that is 21, the same
    // 35 percent as 70 of 200.
    service->setLoopStart(10);
    EXPECT_EQ(*service->loopRegion(), (LoopRegion{10, 21}));
    // 30 lies beyond the end at 21, so the two change places and the region stays in order.
    service->setLoopStart(30);
    EXPECT_EQ(*service->loopRegion(), (LoopRegion{21, 30})) << "past the end swaps the edges";
    // The region belongs to section repeat; choosing another mode drops it.
    service->setRepeatMode(RepeatMode::All);
    EXPECT_FALSE(service->loopRegion());
}

TEST_F(PlaybackServiceTest, SectionNeedsAKnownDuration)
{
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("A"), 0)};
    library->bookmarks.insert(QStringLiteral("A"), "ok");
    start(makeQueue(tracks), 0);
    service->setRepeatMode(RepeatMode::Section);
    EXPECT_EQ(service->repeatMode(), RepeatMode::Off);
    // Without a length there is no region to repeat, so cycling from Off does not stop at Section
    // either.
    service->cycleRepeatMode();
    EXPECT_EQ(service->repeatMode(), RepeatMode::Track);
}

TEST_F(PlaybackServiceTest, LoudnessMatchingAttenuatesLoudTracksOnly)
{
    // Set after the service was built, so the setting takes effect without a new service.
    prefs.setValue(QStringLiteral("quelto.playback.matchLoudness"), true);
    service->setVolume(0.8f);
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("L")), track(QStringLiteral("Q"))};
    // A cut of 5 dB from -9 means a target of -14. The other track, at -16, is already quieter and
    // is not raised.
    tracks[0].lufsIntegrated = -9;
    tracks[1].lufsIntegrated = -16;
    library->bookmarks.insert(QStringLiteral("L"), "ok");
    library->bookmarks.insert(QStringLiteral("Q"), "ok");
    const PlaybackQueue queue = makeQueue(tracks);
    start(queue, 0);
    EXPECT_DOUBLE_EQ(service->loudnessAttenuationDb(), -5);
    // The cut as a linear factor: 10 to the power of -5/20 is about 0.5623.
    EXPECT_NEAR(service->loudnessLinear(), 0.5623, 1e-4);
    // The player gets the product, about 0.45, while the volume the user chose and the stored one
    // stay at 0.8.
    EXPECT_NEAR(fake->volume, 0.8 * 0.5623, 1e-4);
    EXPECT_FLOAT_EQ(service->volume(), 0.8f);
    // Compared with the float, because 0.8f widened to double is not the same number as the double
    // 0.8.
    EXPECT_EQ(prefs.doubleValue(QStringLiteral("playbackVolume")), 0.8f);
    start(queue, 1);
    EXPECT_EQ(service->loudnessAttenuationDb(), 0);
    EXPECT_EQ(service->loudnessLinear(), 1.0f);
    EXPECT_FLOAT_EQ(fake->volume, 0.8f);
}

TEST_F(PlaybackServiceTest, StoredVolumeIsRestoredClamped)
{
    prefs.setValue(QStringLiteral("playbackVolume"), 3.5);
    // The stored volume is read when a service is built. The fixture's own was built before the
    // value was written, so a second one is needed.
    auto backend = std::make_unique<FakeBackend>();
    FakeBackend* other = backend.get();
    PlaybackService restored(std::move(backend), std::make_shared<EqTapState>(), prefs, library,
                             {}, std::make_unique<ManualRunner>());
    EXPECT_EQ(restored.volume(), 1.0f);
    // The player must receive the clamped value too, not the stored 3.5.
    EXPECT_EQ(other->volume, 1.0f);
}

TEST_F(PlaybackServiceTest, BandSoloAndChannelModesNeedALoadedTrack)
{
    testing_support::LogCapture log;
    // With nothing loaded both calls are refused and leave no trace, not even a log line, as the
    // count of messages at the end shows.
    service->toggleSoloBand(0);
    service->setChannelMode(ChannelMode::Mono);
    EXPECT_TRUE(service->soloBandIndices().isEmpty());
    EXPECT_EQ(service->channelMode(), ChannelMode::Normal);

    const PlaybackQueue queue = queueOf(1);
    start(queue, 0);
    service->toggleSoloBand(2);
    service->toggleSoloBand(0);
    service->toggleSoloBand(6);  // no such band
    EXPECT_EQ(service->soloBandIndices(), (QSet<int>{0, 2}));
    service->setChannelMode(ChannelMode::Normal);
    EXPECT_EQ(service->channelMode(), ChannelMode::Normal) << "normal is never chosen directly";
    service->setChannelMode(ChannelMode::Side);
    service->setChannelMode(ChannelMode::Side);
    EXPECT_EQ(service->channelMode(), ChannelMode::Normal) << "the active mode again: normal";
    service->setChannelMode(ChannelMode::Phone);
    EXPECT_EQ(service->channelMode(), ChannelMode::Phone);
    const QStringList solo = log.messages(QStringLiteral("playback"), QStringLiteral("Band solo"));
    // Only the two accepted toggles are logged; the one before loading and the one for band 6 are
    // not.
    ASSERT_EQ(solo.size(), 2);
    // Bands are listed in their own order, not in the order chosen: band 2 came first, but 0–80 is
    // written first.
    EXPECT_EQ(solo[1], QStringLiteral("Band solo: 0\u201380, 160\u2013320"));
}

// --- the loaded track's row published anew ---

// The same track as the row now describes it: `length` seconds of the file at `path` holding
// `hash`.
PlaybackTrack republished(const PlaybackTrack& loaded, std::optional<double> length,
                          const QString& hash, const QString& path = {})
{
    PlaybackTrack row = loaded;
    row.durationSeconds = length;
    row.fileHash = hash;
    // An empty path keeps the file that the row already names.
    if (!path.isEmpty()) {
        row.filePath = path;
    }
    return row;
}

// A row published with another length moves the axis; other content is opened afresh at the
// place it played, never past the new end, paused or playing as it was. Names and figures alone
// leave the audio alone.
TEST_F(PlaybackServiceTest, TheLoadedTrackFollowsItsRepublishedRow)
{
    struct Case {
        const char* name;
        bool playing;
        double playhead;
        std::optional<double> length;
        const char* hash;
        const char* path;
        double duration;    // the service's afterwards
        double time;        // its playhead afterwards
        bool stillPlaying;
        QStringList calls;  // the player's calls after the row came
    };
    const QString reopened = QStringLiteral("load /music/A.flac");
    // Another hash or path opens the file again; another length alone only moves the end. With 61
    // s of new content and the playhead at 150, the file is opened without being asked to start,
    // the playhead goes to 61 and the track ends up paused.
    const Case cases[] = {
        {"the title alone", true, 50, 200, "h1", "", 200, 50, true, {}},
        {"a longer length, same audio", true, 50, 240, "h1", "", 240, 50, true, {}},
        {"a shorter length behind a paused playhead", false, 150, 100, "h1", "", 100, 100, false,
         {}},
        {"other content, playing", true, 50, 61, "h2", "", 61, 50, true,
         {reopened, QStringLiteral("seek 50"), QStringLiteral("play")}},
        {"other content, paused", false, 50, 61, "h2", "", 61, 50, false,
         {reopened + QStringLiteral(" (not asked to start)"), QStringLiteral("seek 50")}},
        {"a relink to another file", true, 20, 200, "h1", "/music/elsewhere/A.wav", 200, 20, true,
         {QStringLiteral("load /music/elsewhere/A.wav"), QStringLiteral("seek 20"),
          QStringLiteral("play")}},
        {"other content that ends before the playhead", true, 150, 61, "h2", "", 61, 61, false,
         {reopened + QStringLiteral(" (not asked to start)"), QStringLiteral("seek 61")}},
        {"a length no longer known", true, 50, std::nullopt, "h1", "", 0, 50, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaybackQueue queue = queueOf(1);
        PlaybackTrack loaded = (*queue)[0];
        start(queue, 0);
        // Gives the loaded track the hash h1, which queueOf() leaves unset, so the row that
        // follows has known content to differ from.
        service->followTrack(republished(loaded, 200, QStringLiteral("h1")));  // as loaded
        fake->time = c.playhead;
        service->seek(c.playhead);
        if (!c.playing) {
            service->togglePlayPause();
        }
        // Drops the calls of the setup, so that only those caused by the new row are compared.
        fake->calls.clear();
        QSignalSpy changed(service.get(), &PlaybackControls::stateChanged);

        PlaybackTrack row = republished(loaded, c.length, QString::fromLatin1(c.hash),
                                        QString::fromLatin1(c.path));
        row.title = QStringLiteral("Renamed");
        service->followTrack(row);
        jobs->drain();

        EXPECT_EQ(service->duration(), c.duration);
        EXPECT_EQ(service->currentTime(), c.time);
        EXPECT_EQ(service->isPlaying(), c.stillPlaying);
        EXPECT_EQ(fake->calls, c.calls);
        EXPECT_EQ(service->currentTrack()->title, QStringLiteral("Renamed"));
        // The signal is expected when the length or the audio changed. A new title alone must not
        // send it.
        EXPECT_EQ(changed.isEmpty(), c.duration == 200 && c.calls.isEmpty());
        service->stop();
    }
}

// The scenario of a file replaced while it plays: a 100 s track, 61 s of other audio copied
// over it, the row published with the new length. The audio ends at 61 s and the playhead with
// it; Space plays the track again on the 61 s axis, to its end at 61 s.
TEST_F(PlaybackServiceTest, AReplacedFilePlaysToItsNewEndAndAgain)
{
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("A"), 100)};
    // Known content is needed here, so that the row with h61 counts as other audio and not merely
    // as another length.
    tracks[0].fileHash = QStringLiteral("h100");
    library->bookmarks.insert(QStringLiteral("A"), "ok");
    start(makeQueue(tracks), 0);
    listen(17);
    // At 17 s the playhead is well inside the new 61 s, so the new file goes on from there instead
    // of ending.
    service->followTrack(republished(tracks[0], 61, QStringLiteral("h61")));
    jobs->drain();
    EXPECT_EQ(service->duration(), 61);
    EXPECT_NEAR(service->currentTime(), 17, 0.3);

    // The player's clock runs on past the end before the item reports it: the playhead stops.
    service->handleTimeTick(61.4);
    // Ticks beyond the known length are cut to it, so 61.4 shows as 61.
    EXPECT_EQ(service->currentTime(), 61);
    fake->end();
    EXPECT_FALSE(service->isPlaying());
    EXPECT_EQ(service->currentTime(), 61) << "the end of the audio, not the old 1:40";

    fake->calls.clear();
    service->togglePlayPause();
    // No load appears here: the replay uses the item that was opened for the new file.
    EXPECT_EQ(fake->calls, (QStringList{QStringLiteral("seek 0"), QStringLiteral("play")}));
    EXPECT_EQ(service->duration(), 61) << "the replay's axis";
    listen(30);
    EXPECT_NEAR(service->currentTime(), 30, 0.3);
    fake->end();
    EXPECT_EQ(service->currentTime(), 61);
}

// The audio ended at the truncated file's end before the new row arrived: the finished track
// stands at the old end until the row says otherwise, then at the new one.
TEST_F(PlaybackServiceTest, AFinishedTrackTakesTheNewEndWhenItsRowComes)
{
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("A"), 100)};
    tracks[0].fileHash = QStringLiteral("h100");
    library->bookmarks.insert(QStringLiteral("A"), "ok");
    start(makeQueue(tracks), 0);
    // The end arrives without any ticks, so the 100 checked below comes from the length the
    // service still believes in.
    fake->end();
    ASSERT_EQ(service->currentTime(), 100);
    service->followTrack(republished(tracks[0], 61, QStringLiteral("h61")));
    EXPECT_EQ(service->currentTime(), 61) << "also while the new file is being opened";
    jobs->drain();
    EXPECT_EQ(service->currentTime(), 61);
    EXPECT_FALSE(service->isPlaying());
    // The playhead and the length are both 61 now, which is what makes the toggle start over
    // instead of resuming.
    service->togglePlayPause();
    EXPECT_TRUE(service->isPlaying());
    EXPECT_EQ(service->currentTime(), 0) << "at the end, Space starts the track again";
}

// Other content that ends before the playhead is the item's end: the end handling runs as if
// the audio had ended there (under track repeat, a restart at 0).
TEST_F(PlaybackServiceTest, NewAudioEndingBeforeThePlayheadEndsTheItem)
{
    std::vector<PlaybackTrack> tracks{track(QStringLiteral("A"), 100)};
    tracks[0].fileHash = QStringLiteral("h100");
    library->bookmarks.insert(QStringLiteral("A"), "ok");
    start(makeQueue(tracks), 0);
    service->setRepeatMode(RepeatMode::Track);
    // 80 s lies inside the old 100 s but beyond the new 61, so the new audio has no such place to
    // go on from.
    service->seek(80);
    fake->calls.clear();
    service->followTrack(republished(tracks[0], 61, QStringLiteral("h61")));
    jobs->drain();
    // The file is opened without starting and the playhead set to the new end. Only then does the
    // end handling run, and track repeat sends the playhead to 0 with a completion to wait for.
    EXPECT_EQ(fake->calls, (QStringList{QStringLiteral("load /music/A.flac (not asked to start)"),
                                        QStringLiteral("seek 61"),
                                        QStringLiteral("seek 0 with completion")}));
    fake->finishSeek(fake->lastToken, true);
    EXPECT_TRUE(service->isPlaying());
    EXPECT_EQ(service->currentTime(), 0);
}

TEST_F(PlaybackServiceTest, TheLoopRegionIsClampedToTheNewLength)
{
    const PlaybackQueue queue = queueOf(1);
    start(queue, 0);
    service->setRepeatMode(RepeatMode::Section);
    // The end has to be set first. With the default region of 40 to 70, a start of 150 would lie
    // past the end and swap the edges to 70 and 150.
    service->setLoopEnd(180);
    service->setLoopStart(150);
    ASSERT_EQ(*service->loopRegion(), (LoopRegion{150, 180}));
    service->followTrack(republished((*queue)[0], 100, {}));
    // Both edges lie beyond the new 100 s. The end is cut to 100 and the start to 99.5, so half a
    // second remains and the region is never empty.
    EXPECT_EQ(*service->loopRegion(), (LoopRegion{99.5, 100}));
    // The remembered region too: the same track started again keeps the clamped one.
    rows.insert(QStringLiteral("A"), republished((*queue)[0], 100, {}));
    // The queue's copy still says 200 s; the row inserted above is what gives this start its 100
    // s.
    start(queue, 0);
    EXPECT_EQ(*service->loopRegion(), (LoopRegion{99.5, 100}));
}

// Rows of other tracks, and a row that comes while another track is being opened, change
// nothing; a row whose file cannot be reached any more fails the track as a start would.
TEST_F(PlaybackServiceTest, RowsThatDoNotConcernTheLoadedItem)
{
    const PlaybackQueue queue = queueOf(2);
    start(queue, 0);
    // Forgets the first load of A, so the count of 0 further down means that A was not opened
    // again.
    fake->calls.clear();
    // B is in the queue but not loaded, so its row must leave the length of A alone.
    service->followTrack(republished((*queue)[1], 10, QStringLiteral("other")));
    EXPECT_EQ(service->duration(), 200);

    service->play((*queue)[1], queue);  // B is being opened
    // A is still the loaded track while B waits in the runner. Acting on this row would open A
    // again and get in the way of B.
    service->followTrack(republished((*queue)[0], 10, QStringLiteral("other")));
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("B"));
    EXPECT_EQ(fake->count(QStringLiteral("load /music/A.flac")), 0);

    // From now on B's bookmark does not resolve. The track already playing is unaffected until
    // something makes the service open the file again.
    library->bookmarks.insert(QStringLiteral("B"), "gone");
    library->unresolvable.insert(QStringLiteral("gone"));
    // The new hash and path force that reopening. It fails, so the track is given up and reported
    // with an alert, as after a direct start.
    service->followTrack(republished((*queue)[1], 90, QStringLiteral("moved"), QStringLiteral("/x/B.wav")));
    jobs->drain();
    EXPECT_FALSE(service->hasCurrentTrack());
    EXPECT_EQ(service->failedPlayId(), std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(notices, (QList<Notice>{{QStringLiteral("B"), true}}));
}

// The queue is a copy taken when playback began: the next track starts with its row as the
// library has it now (a length and a status found since), and an unreachable one is passed over.
TEST_F(PlaybackServiceTest, TheNextTrackStartsWithItsRowAsItIsNow)
{
    const PlaybackQueue queue = queueOf(3);
    start(queue, 0);
    rows.insert(QStringLiteral("B"), republished((*queue)[1], std::nullopt, {}));
    // The queue's own B still says Completed; only the status in the row makes next pass it over.
    rows[QStringLiteral("B")].analysisStatus = AnalysisStatus::Unreachable;
    rows.insert(QStringLiteral("C"), republished((*queue)[2], 61, QStringLiteral("h61")));
    service->playNext();
    jobs->drain();
    EXPECT_EQ(service->currentTrackId(), QStringLiteral("C"));
    // The length comes from the row; the queue's copy of C still says 200.
    EXPECT_EQ(service->duration(), 61);
}

}  // namespace
}  // namespace quelto::playback
