#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include "playback/audio_backend.h"
#include "playback/eq_tap_state.h"
#include "playback/playback_controls.h"
#include "playback/playback_values.h"
#include "values/analysis_status.h"

namespace quelto {
class Preferences;
}

namespace quelto::storage {
struct Track;
}

namespace quelto::playback {

class PlaybackLibrary;

// What the player keeps of a library track: enough to open, name, measure and skip it. The
// bar and the rows look the full record up by id.
struct PlaybackTrack {
    QString id;
    QString filePath;
    // What the row says of the file's content: another size or hash is other audio.
    std::optional<qint64> fileSize;
    std::optional<QString> fileHash;
    std::optional<QString> title;
    std::optional<double> durationSeconds;
    std::optional<double> lufsIntegrated;
    analysis::AnalysisStatus analysisStatus = analysis::AnalysisStatus::Pending;
    std::optional<QByteArray> fileBookmark;  // usually absent: list loads leave it out

    static PlaybackTrack from(const storage::Track& track);
    // The title, else the id: how log lines name the track.
    QString displayName() const;
};

// The list playback was started from, shared as one immutable snapshot.
using PlaybackQueue = std::shared_ptr<const std::vector<PlaybackTrack>>;
PlaybackQueue makeQueue(const std::vector<storage::Track>& tracks);
PlaybackQueue makeQueue(const std::vector<const storage::Track*>& tracks);
PlaybackQueue makeQueue(std::vector<PlaybackTrack> tracks);

// Runs file and database work off the GUI thread: `work` runs elsewhere and returns what to do
// next, which runs on the GUI thread while the service lives.
class TaskRunner {
public:
    using Continuation = std::function<void()>;
    using Work = std::function<Continuation()>;
    virtual ~TaskRunner() = default;
    virtual void run(Work work) = 0;
};

// The one audio player of the process. Plays library tracks one at a time from a queue, in
// queue order or shuffled, with four repeat modes, section loops, a stored volume, loudness
// matching that only attenuates, play counting, band solo and channel modes.
//
// GUI thread only. Opening a track (reading its bookmark, resolving it) and the database
// writes run through the TaskRunner; every play() has a generation, and the result of a play()
// that a later one superseded is dropped. The audio itself runs in the AudioBackend.
//
// Groups: transport (play, pause, previous, next, seek, stop) · order (shuffle, repeat) ·
// monitoring (band solo, channel mode, loudness) · time (ticks, section loop, play counting).
class PlaybackService final : public PlaybackControls {
    Q_OBJECT
public:
    struct Hooks {
        // queltoTrackUnreachable: "trackID", "title" (title, else file path), "alert".
        std::function<void(const QString& trackId, const QString& title, bool alert)>
            postTrackUnreachable;
        // queltoPlayRecorded: "trackID", "lastPlayedAt".
        std::function<void(const QString& trackId, const QString& playedAt)> postPlayRecorded;
        // Seconds on a monotonic clock; the steady clock when empty.
        std::function<double()> monotonicSeconds;
        // The present time as stored text; isoNow() when empty.
        std::function<QString()> nowText;
        // When the user asked for what the service is told now: the moment of the click or key
        // being handled, else now (InputEventClock). A start's deadline counts from it. Now
        // when empty.
        std::function<AudioBackend::Clock::time_point()> requestTime;
        // The library's row of a track as it stands now; none where the library lists none.
        // A track taken from the queue starts with what its row says then, not with the copy
        // the queue took when playback began (the queue may be hours old). Empty: the copy.
        std::function<std::optional<PlaybackTrack>(const QString& trackId)> latestTrack;
    };

    // `backend` plays the audio (the service takes it); `tap` is the band-solo state it feeds.
    // `runner` may be null: a thread pool of the service's own is used.
    PlaybackService(std::unique_ptr<AudioBackend> backend, std::shared_ptr<EqTapState> tap,
                    Preferences& preferences, std::shared_ptr<PlaybackLibrary> library,
                    Hooks hooks, std::unique_ptr<TaskRunner> runner = nullptr,
                    QObject* parent = nullptr);
    ~PlaybackService() override;

    // --- published state ---
    QString currentTrackId() const override;
    const std::optional<PlaybackTrack>& currentTrack() const { return m_currentTrack; }
    bool isPlaying() const override { return m_isPlaying; }
    bool hasActiveTrack() const override { return m_currentTrack || m_failedPlayId; }
    double duration() const override { return m_duration; }
    double currentTime() const { return m_currentTime; }
    float volume() const { return m_volume; }
    double loudnessAttenuationDb() const { return m_loudnessAttenuationDb; }
    float loudnessLinear() const { return m_loudnessLinear; }
    QSet<int> soloBandIndices() const override { return m_soloBandIndices; }
    ChannelMode channelMode() const override { return m_channelMode; }
    RepeatMode repeatMode() const override { return m_repeatMode; }
    bool isShuffleOn() const override { return m_isShuffleOn; }
    const std::optional<LoopRegion>& loopRegion() const { return m_loopRegion; }
    const std::optional<QString>& failedPlayId() const { return m_failedPlayId; }
    QList<PlaybackBand> soloBands() const override;
    // Why the last play attempt could not start, for the user; empty after a start or stop.
    const QString& failureMessage() const { return m_failureMessage; }
    // The track's name that failureMessage() quotes; empty when it quotes none.
    const QString& failureName() const { return m_failureName; }
    const PlaybackQueue& queue() const { return m_queue; }
    // The list in use: the play order (indices into the queue).
    const std::vector<int>& playOrder() const { return m_playOrder; }
    const ListenTracker& listenTracker() const { return m_listen; }
    EqTapState& tap() { return *m_tap; }

    // --- transport ---
    // Loads and starts `track` with `queue` as the queue. Rows and the bar call it with
    // skipUnreachable false, direction +1 and no tried ids; the service itself moves on with
    // true and ±1.
    void play(const PlaybackTrack& track, PlaybackQueue queue, bool skipUnreachable = false,
              int direction = 1, QSet<QString> triedIds = {});
    void togglePlayPause() override;
    void playPrevious() override;
    void playNext() override;
    void seek(double seconds);
    void stop() override;
    void setVolume(float volume);
    // The library published the loaded track's row anew (a re-analysis, a retry, an update in
    // place by an import or a scan, a relink); rows of other tracks are ignored. The service
    // takes what the row now says. Another length becomes the axis: the duration, the loop
    // region and the end. Another file or other content (path, size, hash) is opened afresh
    // and plays on from the same place (at most the new end), so that what plays from then on
    // is what the axis describes. The loudness gain stays as computed at the start (it changes
    // only at a start or when a caller asks for it again).
    void followTrack(const PlaybackTrack& row);

    // --- order and monitoring ---
    void setShuffle(bool on) override;
    void setRepeatMode(RepeatMode mode) override;
    void cycleRepeatMode();
    void toggleSoloBand(int index) override;
    void setChannelMode(ChannelMode mode) override;
    void applyLoudnessMatching() override;

    // --- section loop ---
    void setLoopStart(double seconds);
    void setLoopEnd(double seconds);

    // One observation of the playhead; the service's timer calls it every 0.2 s.
    void handleTimeTick(double seconds);

    static constexpr int kTickMilliseconds = 200;

Q_SIGNALS:
    // Each new playhead value: ticks, seeks, restarts, resuming from the end, stop, failure,
    // the end of the queue.
    void timeUpdated(double seconds);
    void volumeChanged(float volume);
    void loopRegionChanged();
    void failureMessageChanged(const QString& message);

private:
    struct Resolution;

    const PlaybackTrack* trackAt(int position) const;
    int listSize() const;
    int positionOf(const QString& trackId) const;
    std::optional<PlaybackTrack> nextPlayableTrack(const QString& trackId, int direction,
                                                   const QSet<QString>& excluded) const;
    void rebuildPlayOrder();
    // `starting`: a start of the track, which the log announces.
    static Resolution resolveFile(PlaybackLibrary& library, const PlaybackTrack& track,
                                  bool starting);
    PlaybackTrack latest(const PlaybackTrack& track) const;
    void continuePlay(quint64 generation, const PlaybackTrack& track, bool skipUnreachable,
                      int direction, QSet<QString> triedIds, const Resolution& resolution);
    void reloadItem();
    void continueReload(quint64 generation, quint64 item, const QString& trackId,
                        const Resolution& resolution);
    // The loop regions of the loaded track on a new axis.
    void refitLoopRegions();
    void startResolved(const PlaybackTrack& track, const QString& path);
    void storeRefreshedBookmark(const QString& trackId, const QByteArray& bookmark);

    void handleStatus();
    void handleItemEnded(quint64 item);
    void endItem();
    void handleItemFailed(quint64 item, const QString& message);
    void handleOpenFailed(quint64 item, AudioBackend::OpenFailure failure, const QString& message);
    void handleSeekFinished(quint64 token, bool finished);
    void restartAt(double seconds);
    void finishQueue();
    void markInterrupted();
    void failPlayback(const QString& trackId);
    void unloadCommon();
    void removeObservers();
    void installObservers(quint64 item);

    void ensureLoopRegion();
    // Marks the clock and the playhead from which the next tick counts listening.
    void markListening();
    void accumulateListenTime(double position);
    void recordPlay();
    void postUnreachable(const PlaybackTrack& track, bool alert);

    void setCurrentTrack(std::optional<PlaybackTrack> track);
    void setPlaying(bool playing);
    void setRepeatModeValue(RepeatMode mode);
    void setLoopRegion(std::optional<LoopRegion> region);
    void setFailureMessage(const QString& message, const QString& name = {});
    void sendTime(double seconds);
    double now() const;
    void runOffThread(TaskRunner::Work work);

    std::unique_ptr<AudioBackend> m_backend;
    std::shared_ptr<EqTapState> m_tap;
    Preferences& m_preferences;
    std::shared_ptr<PlaybackLibrary> m_library;
    Hooks m_hooks;
    std::unique_ptr<TaskRunner> m_runner;
    QTimer m_ticker;

    std::optional<PlaybackTrack> m_currentTrack;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    float m_volume = 1;
    double m_loudnessAttenuationDb = 0;
    float m_loudnessLinear = 1;
    QSet<int> m_soloBandIndices;
    ChannelMode m_channelMode = ChannelMode::Normal;
    RepeatMode m_repeatMode = RepeatMode::Off;
    bool m_isShuffleOn = false;
    std::optional<LoopRegion> m_loopRegion;
    QHash<QString, LoopRegion> m_loopRegionsByTrackId;
    PlaybackQueue m_queue;
    std::vector<int> m_playOrder;
    quint64 m_loopRestartId = 1;
    quint64 m_nextToken = 1;
    double m_pendingRestartTime = 0;
    bool m_expectsPlayback = false;
    bool m_restartingPlayback = false;
    quint64 m_observedItem = 0;
    std::optional<QString> m_failedPlayId;
    ListenTracker m_listen;
    // Where listening was last observed: the monotonic clock and the playhead. None while
    // nothing plays.
    struct ListenMark {
        double clock = 0;
        double position = 0;
    };
    std::optional<ListenMark> m_listenMark;
    quint64 m_playGeneration = 0;
    // When the start under way was asked for (Hooks::requestTime): a play() that passes over
    // unplayable tracks continues the request it came from.
    AudioBackend::Clock::time_point m_playRequestedAt{};
    QString m_failureMessage;
    QString m_failureName;
};

}  // namespace quelto::playback
