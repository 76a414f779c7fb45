// The player bar over the real player on a real sound server (a private PulseAudio server with
// a null sink), while the library publishes the loaded track's row anew: what the bar shows,
// what the service holds and what reaches the sink must describe the same audio.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preferences.h"
#include "playback/eq_tap_state.h"
#include "playback/ffmpeg_audio_backend.h"
#include "playback/playback_service.h"
#include "playback/playback_readouts.h"
#include "playback/views/player_bar.h"
#include "playback/views/player_bar_controls.h"
#include "storage/track_record.h"
#include "support/file_playback_library.h"
#include "support/sink_audio.h"
#include "support/pulse_daemon.h"

namespace quelto::playback {
namespace {

using namespace Qt::StringLiterals;
using testing_support::PulseDaemon;

constexpr double kOldLength = 12;
constexpr double kNewLength = 5;
constexpr double kOldTone = 440;
constexpr double kNewTone = 660;

class PlayerBarRealAudio : public testing::Test {
protected:
    void SetUp() override
    {
        daemon = testing_support::sinkForPlayback();
        ASSERT_NE(daemon, nullptr);
        ASSERT_TRUE(dir.isValid());
        service = std::make_unique<PlaybackService>(std::make_unique<FfmpegAudioBackend>(tap), tap,
                                                    prefs, library, PlaybackService::Hooks{});
        QObject::connect(service.get(), &PlaybackService::timeUpdated, service.get(),
                         [this](double seconds) { latest = std::max(latest, seconds); });
        PlayerBar::Links links;
        links.findTrack = [this](const QString& id) -> std::optional<storage::Track> {
            return id == row.id.value ? std::optional(row) : std::nullopt;
        };
        bar = std::make_unique<PlayerBar>(*service, std::move(links));
        bar->resize(1400, PlayerBar::kHeight);
        clock.start();
    }

    void TearDown() override
    {
        bar.reset();
        if (service) {
            service->stop();
        }
        service.reset();
    }

    QString tone(const QString& name, double hz, double seconds)
    {
        return testing_support::sinkRateWav(dir.path(), name, u"0.5*sin(2*PI*%1*t)"_s.arg(hz),
                                            seconds);
    }

    // The library's row of the file at `path`.
    void describe(const QString& path, double length, const QString& hash)
    {
        row.id = storage::TrackId{u"A"_s};
        row.filePath = path;
        row.title = u"Song"_s;
        row.fileSize = QFileInfo(path).size();
        row.fileHash = hash;
        row.durationSeconds = length;
        row.analysisStatus = analysis::AnalysisStatus::Completed;
    }

    // Which of the two tones the sink plays now, by half a second of its monitor.
    std::pair<double, double> heardLevels() const
    {
        constexpr std::size_t kFrames = PulseDaemon::kSampleRate / 2;
        const std::vector<float> heard = testing_support::lastFramesMono(
            daemon->recordMonitor(kFrames + testing_support::kLeadFrames), kFrames);
        return {testing_support::levelDb(heard, kOldTone, PulseDaemon::kSampleRate),
                testing_support::levelDb(heard, kNewTone, PulseDaemon::kSampleRate)};
    }

    void expectTheNewToneIsHeard(const char* when) const
    {
        const auto [old, fresh] = heardLevels();
        EXPECT_GT(fresh, -20.0) << when << ": the new file is not heard";
        EXPECT_GT(fresh - old, 30.0) << when << ": the old file still plays (" << old << " dB, new "
                                     << fresh << " dB)";
    }

    // Waits for the natural end; the seconds it took from `since` on the wall clock.
    double waitForTheEnd(double since)
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !service->isPlaying(); }, 15000))
            << "the end never came; at " << service->currentTime();
        return clock.elapsed() / 1000.0 - since;
    }

    void expectTheBarAtTheNewEnd(const char* when) const
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(service->currentTime(), kNewLength);
        EXPECT_LE(latest, kNewLength) << "the playhead passed the end";
        EXPECT_EQ(bar->elapsedText()->text(), formatPlaybackTime(kNewLength));
        EXPECT_EQ(bar->remainingText()->text(), u"-0:00"_s);
    }

    PulseDaemon* daemon = nullptr;
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(u"settings.json"_s)};
    std::shared_ptr<EqTapState> tap = std::make_shared<EqTapState>();
    std::shared_ptr<testing_support::FilePlaybackLibrary> library =
        std::make_shared<testing_support::FilePlaybackLibrary>();
    std::unique_ptr<PlaybackService> service;
    std::unique_ptr<PlayerBar> bar;
    storage::Track row;
    QElapsedTimer clock;
    double latest = 0;  // the furthest playhead reported since it was last set
};

// A 12 s track plays; 5 s of other audio replace its file (copied over it in place, as `cp`
// does, or renamed over it, as an editor saves), and the library publishes the row with the
// new length and content (a Re-analyze). From then on the new file plays, on a 5 s axis: the
// bar's readout counts down to its end, the playhead stops there when the audio ends, and a
// replay plays the 5 s again. Paused at the moment the row comes, the track waits longer than
// a start may take before Space resumes it, and plays.
TEST_F(PlayerBarRealAudio, AReplacedFilePlaysOnTheNewAxisToItsEndAndAgain)
{
    struct Way {
        const char* name;
        bool renamed;
        bool paused;
    };
    const Way ways[] = {{"copied over it in place", false, false},
                        {"renamed over it", true, false},
                        {"copied over it while paused", false, true}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const QString song = dir.filePath(u"song.wav"_s);
        QFile::remove(song);
        ASSERT_FALSE(tone(u"song.wav"_s, kOldTone, kOldLength).isEmpty());
        const QString replacement = tone(u"replacement.wav"_s, kNewTone, kNewLength);
        ASSERT_FALSE(replacement.isEmpty());
        describe(song, kOldLength, u"old"_s);
        service->play(PlaybackTrack::from(row), makeQueue(std::vector<storage::Track>{row}));
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->currentTime() >= 1.5; }, 10000))
            << "the playhead never moved; at " << service->currentTime();
        if (way.paused) {
            service->togglePlayPause();
        }

        if (way.renamed) {
            // A new file under the old name, as rename(2) puts it (QFile::rename refuses to).
            ASSERT_EQ(std::rename(QFile::encodeName(replacement).constData(),
                                  QFile::encodeName(song).constData()),
                      0);
        } else {
            QFile source(replacement);
            QFile target(song);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(target.write(source.readAll()), source.size());
        }
        describe(song, kNewLength, u"new"_s);
        service->followTrack(PlaybackTrack::from(row));
        bar->refreshTrack();
        const double from = service->currentTime();
        double since = clock.elapsed() / 1000.0;
        latest = from;
        EXPECT_EQ(service->duration(), kNewLength);
        EXPECT_EQ(bar->remainingText()->text(),
                  u"-"_s + formatPlaybackTime(kNewLength - bar->scrubTime()));
        EXPECT_EQ(bar->chip(5)->value(), formatPlaybackTime(kNewLength)) << "the length chip";

        if (way.paused) {
            QTest::qWait(FfmpegAudioBackend::kStartDeadlineMs + 500);
            EXPECT_FALSE(service->isPlaying());
            EXPECT_EQ(service->currentTime(), from);
            service->togglePlayPause();
            since = clock.elapsed() / 1000.0;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return service->isPlaying() && service->currentTime() > from + 0.2; }, 5000))
                << "the paused track did not resume: \""
                << service->failureMessage().toStdString() << "\"";
        }
        expectTheNewToneIsHeard("after the row came");
        const double took = waitForTheEnd(since);
        EXPECT_GT(took, kNewLength - from - 0.4) << "the audio ended early";
        EXPECT_LT(took, kNewLength - from + 1.2) << "the audio ran on past the new end";
        expectTheBarAtTheNewEnd("at the end");

        // Space: the track again, on the new axis.
        latest = 0;
        service->togglePlayPause();
        since = clock.elapsed() / 1000.0;
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->currentTime() > 0.3; }, 5000));
        EXPECT_EQ(service->duration(), kNewLength);
        EXPECT_EQ(bar->remainingText()->text(),
                  u"-"_s + formatPlaybackTime(kNewLength - bar->scrubTime()));
        expectTheNewToneIsHeard("on the replay");
        const double replay = waitForTheEnd(since);
        EXPECT_GT(replay, kNewLength - 0.4);
        EXPECT_LT(replay, kNewLength + 1.2);
        expectTheBarAtTheNewEnd("at the end of the replay");
        service->stop();
    }
}

}  // namespace
}  // namespace quelto::playback
