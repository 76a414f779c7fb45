/*
 * Drives the player bar over a real playback service whose audio backend makes no sound and only
 * records the seeks it is given. The fixture plays the part of the library: the bar's links search
 * its track vector, hand out one queue snapshot, and leave each request for peaks open until a
 * test answers it. The backend's clock stands at 0, so tests move the playhead by passing ticks to
 * the service. They act on the bar's widgets or on the service, then check that the other side
 * followed, or that the right request went out. The last test only writes pictures, and only when
 * a folder is named.
 */
#include "playback/views/player_bar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPromise>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "analysis/views/waveform_scrubber.h"
#include "platform/preferences.h"
#include "playback/playback_library.h"
#include "playback/views/player_bar_controls.h"
#include "ui/artwork_preview.h"
#include "ui/theme.h"
#include "support/file_playback_library.h"
#include "ui/ui_test_support.h"

namespace quelto::playback {
namespace {

using namespace Qt::StringLiterals;
using Status = AudioBackend::Status;

// Plays nothing; remembers the seeks it was asked for.
class QuietBackend final : public AudioBackend {
public:
    // Kept as text, so a test can compare the whole list at once; 60.0 is stored as "60".
    QStringList seeks;
    // Counts up before returning, so the first load gets 1, no two loads share an id, and 0 is
    // never handed out.
    quint64 load(const QString&, Clock::time_point) override { return ++m_item; }
    void unload() override {}
    void play() override {}
    void pause() override {}
    // The second argument is ignored: a seek is recorded whichever loaded item it was meant for.
    void seek(double seconds, quint64) override { seeks.append(QString::number(seconds)); }
    double currentTime() const override { return 0; }
    // Constant, even before a load or after a pause, so no test here can learn of an end or a
    // failure through the backend's status.
    Status status() const override { return Status::Playing; }
    void setVolume(float) override {}

private:
    quint64 m_item = 0;
};

// Runs the work on the caller's thread and its continuation right after it, before run() returns.
// Whatever the service hands to its runner is therefore finished when the call that started it
// comes back, and tests need no waiting for it. Work may return an empty continuation, which is
// skipped.
class InlineRunner final : public TaskRunner {
public:
    void run(Work work) override
    {
        if (Continuation next = work()) {
            next();
        }
    }
};

// A row with everything derived from its id: "A" gives "/Music/a/A.wav" and "Title A". Tempo, key,
// loudness and artwork are left for the tests that need them. The time expectations below count on
// the default length of 200 s.
storage::Track makeTrack(const QString& id, double duration = 200)
{
    storage::Track t;
    t.id = storage::TrackId{id};
    t.filePath = u"/Music/a/"_s + id + u".wav"_s;
    t.title = u"Title "_s + id;
    t.artist = u"Artist "_s + id;
    t.durationSeconds = duration;
    t.analysisStatus = analysis::AnalysisStatus::Completed;
    return t;
}

class PlayerBarTest : public ui::test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The raw pointer is taken before the move, because the service owns the backend
        // afterwards; `fake` is valid only as long as the service lives.
        auto backend = std::make_unique<QuietBackend>();
        fake = backend.get();
        service = std::make_unique<PlaybackService>(std::move(backend),
                                                    std::make_shared<EqTapState>(), prefs,
                                                    std::make_shared<testing_support::FilePlaybackLibrary>(),
                                                    PlaybackService::Hooks{},
                                                    std::make_unique<InlineRunner>());
        for (const QString& id : {u"A"_s, u"B"_s, u"C"_s}) {
            library.push_back(makeTrack(id));
        }
        // Made once, so every libraryQueue call hands out this same snapshot, and a test can
        // compare it with the queue the service ends up with.
        snapshot = makeQueue(library);

        PlayerBar::Links links;
        // Searches the vector anew on each call and returns a copy of the row as it is at that
        // moment. A test can therefore edit `library` first and select the track afterwards; an
        // unknown id gives nullopt.
        links.findTrack = [this](const QString& id) -> std::optional<storage::Track> {
            for (const storage::Track& t : library) {
                if (t.id.value == id) {
                    return t;
                }
            }
            return std::nullopt;
        };
        links.libraryQueue = [this] { return snapshot; };
        links.loadPeaks = [this](const QString& id) {
            peakRequests.append(id);
            // The future goes back started but unfinished, so the bar sees a slow read until
            // answerPeaks() ends it. The promise sits behind a shared pointer because QPromise
            // can't be copied, while the hash copies its values. A second request for an id that
            // is still open replaces the first promise, whose future is then cancelled.
            auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
            promise->start();
            promises.insert(id, promise);
            return promise->future();
        };
        // An id that was never inserted has version 0, the state every test starts from.
        links.peaksVersion = [this](const QString& id) { return peaksVersions.value(id); };
        links.artworkFile = [this](const QString& path) { return dir.filePath(path); };
        links.showTrack = [this](const QString& id) { shown.append(id); };
        bar = std::make_unique<PlayerBar>(*service, std::move(links));
        bar->resize(1400, PlayerBar::kHeight);
    }

    // Ends the open request for `id`. There must be one: take() returns a null pointer otherwise,
    // and it also removes the entry, so each request can be answered once. The event pass at the
    // end lets a result that is delivered through the event loop reach the bar before the test
    // looks at it.
    void answerPeaks(const QString& id, std::optional<QByteArray> bytes)
    {
        auto promise = promises.take(id);
        promise->addResult(std::move(bytes));
        promise->finish();
        QCoreApplication::processEvents();
    }

    // Starts the track from the service's side, as if the play came from elsewhere than the bar's
    // own button. The shared snapshot is the queue; an id outside the library plays nothing.
    void playTrack(const QString& id)
    {
        for (const storage::Track& t : library) {
            if (t.id.value == id) {
                service->play(PlaybackTrack::from(t), snapshot);
            }
        }
    }

    // Clicks the centre unless a point is given. QPoint(0, 0) counts as null too, so the top left
    // corner can't be asked for.
    static void click(QWidget* widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }

    // Must stay above `prefs`, whose file path is built from this folder while the members are
    // being initialized.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(u"settings.json"_s)};
    QuietBackend* fake = nullptr;
    std::unique_ptr<PlaybackService> service;
    std::vector<storage::Track> library;
    PlaybackQueue snapshot;
    QStringList peakRequests;
    QHash<QString, quint64> peaksVersions;  // as the library's peaks cache raises them
    QHash<QString, std::shared_ptr<QPromise<std::optional<QByteArray>>>> promises;
    QStringList shown;
    // Declared last and so destroyed first, while the service, the library and the promises that
    // its links reach are still alive.
    std::unique_ptr<PlayerBar> bar;
};

TEST_F(PlayerBarTest, EmptyBar)
{
    EXPECT_TRUE(bar->displayTrackId().isEmpty());
    EXPECT_FALSE(bar->playButton()->isEnabled());
    EXPECT_FALSE(bar->playButton()->isAccent()) << "the disc is borderDefault";
    EXPECT_EQ(bar->playButton()->symbol(), u"play.fill"_s);
    EXPECT_FALSE(bar->previousButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    EXPECT_FALSE(bar->scrubber()->isScrubEnabled());
    EXPECT_EQ(bar->elapsedText()->text(), u"0:00"_s);
    EXPECT_EQ(bar->remainingText()->text(), u"-0:00"_s);
    // Chip 4 is left out because it is hidden without an attenuation to show; it is checked by
    // itself below.
    const QStringList values = {bar->chip(0)->value(), bar->chip(1)->value(), bar->chip(2)->value(),
                                bar->chip(3)->value(), bar->chip(5)->value()};
    EXPECT_EQ(values, (QStringList{u"–"_s, u"–"_s, u"–"_s, u"–"_s, u"–:–"_s}));
    EXPECT_TRUE(bar->chip(4)->isHidden()) << "no attenuation chip";
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(bar->bandToggle(i)->isEnabled());
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(bar->channelToggle(i)->isEnabled());
    }
    EXPECT_FALSE(bar->repeatToggle()->isEnabled());
    EXPECT_FALSE(bar->shuffleToggle()->isEnabled());
    EXPECT_TRUE(bar->volumeSlider()->isEnabled());
    click(bar->nowPlaying());
    EXPECT_TRUE(shown.isEmpty()) << "nothing shown, nothing revealed";
}

// The row is edited before the selection, since the bar gets its values through findTrack. The
// expected texts show the rounding: 127.5 becomes 128 BPM, -8.04 keeps one decimal as -8.0, and
// 245.9 s is cut to whole seconds, 4 * 60 + 5, so 4:05 and not 4:06. The key Am also yields 8A in
// the chip after it.
TEST_F(PlayerBarTest, SelectedTrackIsShownAndPlaysWithTheLibraryListAsQueue)
{
    library[1].bpm = 127.5;
    library[1].musicalKey = u"Am"_s;
    library[1].lufsIntegrated = -8.04;
    library[1].durationSeconds = 245.9;
    bar->setSelectedTrackId(u"B"_s);
    EXPECT_EQ(bar->displayTrackId(), u"B"_s);
    EXPECT_EQ(bar->titleText(), u"Title B"_s);
    EXPECT_EQ(bar->artistText(), u"Artist B"_s);
    EXPECT_TRUE(bar->playButton()->isEnabled());
    EXPECT_TRUE(bar->playButton()->isAccent());
    EXPECT_FALSE(bar->scrubber()->isScrubEnabled()) << "dimmed until the track is loaded";
    EXPECT_EQ(bar->chip(0)->value() + u' ' + bar->chip(0)->unit(), u"128 BPM"_s);
    EXPECT_EQ(bar->chip(1)->value(), u"Am"_s);
    EXPECT_EQ(bar->chip(2)->value(), u"8A"_s);
    EXPECT_EQ(bar->chip(3)->value() + u' ' + bar->chip(3)->unit(), u"-8.0 LUFS"_s);
    EXPECT_EQ(bar->chip(5)->value(), u"4:05"_s);
    EXPECT_EQ(peakRequests, QStringList{u"B"_s});

    click(bar->playButton());
    EXPECT_EQ(service->currentTrackId(), u"B"_s);
    EXPECT_EQ(service->queue(), snapshot) << "the shared snapshot, not a copy";
    EXPECT_EQ(bar->playButton()->symbol(), u"pause.fill"_s);
    EXPECT_EQ(bar->playButton()->accessibleName(), u"Pause"_s);
    EXPECT_TRUE(bar->scrubber()->isScrubEnabled());

    bar->setSelectedTrackId(std::nullopt);
    EXPECT_EQ(bar->displayTrackId(), u"B"_s) << "the loaded track wins over the selection";
    click(bar->nowPlaying());
    EXPECT_EQ(shown, QStringList{u"B"_s});
}

TEST_F(PlayerBarTest, SelectingAnotherTrackDropsTheLatePeaksOfTheFirst)
{
    bar->setSelectedTrackId(u"A"_s);
    // Both requests are open from here on and are answered in the order they were made. The
    // different fill bytes tell whose answer the bar took.
    bar->setSelectedTrackId(u"B"_s);
    EXPECT_FALSE(bar->waveformPeaks()) << "the old waveform goes at once";
    answerPeaks(u"A"_s, QByteArray(10, 'a'));
    EXPECT_FALSE(bar->waveformPeaks()) << "A's late answer is dropped";
    answerPeaks(u"B"_s, QByteArray(10, 'b'));
    ASSERT_TRUE(bar->waveformPeaks());
    EXPECT_EQ(*bar->waveformPeaks(), QByteArray(10, 'b'));
    EXPECT_EQ(bar->scrubber()->peaks(), bar->waveformPeaks());
}

// "Re-analyze audio" or a relink to other audio gives the loaded track new peaks: the
// scrubber shows them, keeping the old waveform until they come. Other changes of the
// library read nothing again.
TEST_F(PlayerBarTest, TheLoadedTracksNewPeaksReplaceItsOldWaveform)
{
    playTrack(u"A"_s);
    ASSERT_EQ(peakRequests, QStringList{u"A"_s});
    answerPeaks(u"A"_s, QByteArray(10, 'a'));
    ASSERT_TRUE(bar->waveformPeaks());

    // The version is still 0, so this refresh must not add a second request.
    bar->refreshTrack();  // a rating, a batch edit of other tracks
    EXPECT_EQ(peakRequests, QStringList{u"A"_s});

    // Only the version changes, the row itself stays the same: the number alone has to make the
    // bar ask again.
    peaksVersions.insert(u"A"_s, 1);  // the library dropped A's peaks for new ones
    bar->refreshTrack();
    EXPECT_EQ(peakRequests, (QStringList{u"A"_s, u"A"_s}));
    ASSERT_TRUE(bar->waveformPeaks());
    EXPECT_EQ(*bar->waveformPeaks(), QByteArray(10, 'a')) << "the old waveform stays meanwhile";
    answerPeaks(u"A"_s, QByteArray(10, 'n'));
    ASSERT_TRUE(bar->waveformPeaks());
    EXPECT_EQ(*bar->waveformPeaks(), QByteArray(10, 'n'));
    EXPECT_EQ(bar->scrubber()->peaks(), bar->waveformPeaks());

    SCOPED_TRACE("a re-analysis that leaves the track without peaks");
    peaksVersions.insert(u"A"_s, 2);
    bar->refreshTrack();
    // An answer without peaks must clear the waveform. The old one is kept only while the request
    // is open.
    answerPeaks(u"A"_s, std::nullopt);
    EXPECT_FALSE(bar->waveformPeaks());
    EXPECT_FALSE(bar->scrubber()->peaks());
}

TEST_F(PlayerBarTest, ArtworkLoadsOffTheGuiThreadAndOpensItsPreview)
{
    QImage art(600, 300, QImage::Format_RGB32);
    art.fill(Qt::red);
    ASSERT_TRUE(art.save(dir.filePath(u"a.jpg"_s)));
    library[0].artworkPath = u"a.jpg"_s;
    bar->setSelectedTrackId(u"A"_s);
    // The image arrives some time after the selection, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->artworkImage().has_value(); }, 5000));
    ASSERT_NE(bar->artworkPreview(), nullptr);
    ASSERT_TRUE(ui::test::showActive(bar.get()));
    click(bar->nowPlaying()->artwork());
    EXPECT_TRUE(QTest::qWaitFor([this] { return bar->artworkPreview()->isShowingPreview(); }, 5000));
    EXPECT_TRUE(shown.isEmpty()) << "the artwork's own click opens the preview instead";
    bar->artworkPreview()->popover()->close();

    // Checked without a wait: the old cover has to be gone as soon as the selection changes, not
    // when some later load ends.
    bar->setSelectedTrackId(u"C"_s);  // no artwork
    EXPECT_FALSE(bar->artworkImage());
    click(bar->nowPlaying()->artwork());
    EXPECT_EQ(shown, QStringList{u"C"_s}) << "the placeholder's click shows the track";
}

// A play of a track with a large cover decodes only the 40 px square it shows (a full-size
// decode for the preview took tens of milliseconds of a processor at the sound's start); the
// preview decodes its own image, at its size, when it opens.
TEST_F(PlayerBarTest, PlayingACoveredTrackDecodesOnlyTheThumbnail)
{
    QImage cover(3000, 3000, QImage::Format_RGB32);
    cover.fill(QColor(u"#3a6ea5"_s));
    ASSERT_TRUE(cover.save(dir.filePath(u"cover.jpg"_s)));
    library[1].artworkPath = u"cover.jpg"_s;
    ASSERT_TRUE(ui::test::showActive(bar.get()));

    playTrack(u"B"_s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->artworkImage().has_value(); }, 5000));
    // The thumbnail is measured in device pixels, rounded up so that a fractional ratio never
    // leaves it short: a side of 40 at a ratio of 1.5 gives 60.
    const int side = static_cast<int>(
        std::ceil(NowPlayingBlock::kArtworkSide * bar->nowPlaying()->artwork()->devicePixelRatioF()));
    EXPECT_EQ(bar->artworkImage()->size(), QSize(side, side));
    EXPECT_EQ(bar->artworkPreview()->image()->size(), QSize(side, side))
        << "the preview holds no larger image before it is opened";

    click(bar->nowPlaying()->artwork());
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->artworkPreview()->isShowingPreview(); }, 5000));
    // The cover is square, so its reduced image reaches the limit on both sides.
    EXPECT_EQ(bar->artworkPreview()->popover()->imageSize(),
              QSize(ui::ArtworkPreviewPopover::kMaxSide, ui::ArtworkPreviewPopover::kMaxSide));
    bar->artworkPreview()->popover()->close();
}

// Follows one drag through its three stages: held by scrubTo(), committed with a single seek, then
// settling until ticks count again. With a length of 200 s, 50 s elapsed leaves 150 s, shown as
// -2:30.
TEST_F(PlayerBarTest, ScrubbingHoldsTheTicksAndSeeksOnce)
{
    playTrack(u"A"_s);
    service->handleTimeTick(30);
    EXPECT_EQ(bar->elapsedText()->text(), u"0:30"_s);
    bar->scrubTo(50);
    EXPECT_TRUE(bar->isScrubbing());
    service->handleTimeTick(31);
    EXPECT_EQ(bar->elapsedText()->text(), u"0:50"_s) << "ticks are ignored while dragging";
    EXPECT_EQ(bar->remainingText()->text(), u"-2:30"_s);
    EXPECT_TRUE(fake->seeks.isEmpty());
    bar->commitScrub(60);
    EXPECT_EQ(fake->seeks, QStringList{u"60"_s});
    // The tick would read 1:01 if it were let through; the bar still holds the committed 60 s, so
    // a tick from around the seek can't make the readout jump.
    service->handleTimeTick(61.5);
    EXPECT_EQ(bar->elapsedText()->text(), u"1:00"_s) << "still settling";
    // Settling ends by itself after a while, with no further call from the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isScrubbing(); }, 5000));
    service->handleTimeTick(62);
    EXPECT_EQ(bar->elapsedText()->text(), u"1:02"_s);

    playTrack(u"B"_s);
    EXPECT_EQ(bar->elapsedText()->text(), u"0:00"_s) << "a new track starts the time again";
    // B stays loaded here, so the tick belongs to B whichever track is selected.
    bar->setSelectedTrackId(u"C"_s);
    service->handleTimeTick(5);
    bar->setSelectedTrackId(u"A"_s);
    EXPECT_EQ(bar->elapsedText()->text(), u"0:05"_s) << "the selection leaves the time alone";
}

TEST_F(PlayerBarTest, ClickOnTheWaveformSeeksAndMarkersMoveTheLoop)
{
    playTrack(u"A"_s);
    ASSERT_TRUE(ui::test::showActive(bar.get()));
    analysis::WaveformScrubber* strip = bar->scrubber();
    const qreal w = strip->waveformWidth();
    // The waveform starts kSideMargin inside the widget, so the margin is added to each x. A
    // quarter of the width on a 200 s track is 50 s; the tolerance covers the rounding to whole
    // pixels.
    click(strip, QPoint(analysis::WaveformScrubber::kSideMargin + qRound(w / 4), 20));
    ASSERT_EQ(fake->seeks.size(), 1);
    EXPECT_NEAR(fake->seeks.first().toDouble(), 50, 0.5);

    service->setRepeatMode(RepeatMode::Section);
    EXPECT_TRUE(strip->isLoopArmed());
    ASSERT_TRUE(strip->loopMarkerPositions());
    // Marker positions count from the start of the waveform, not of the widget, hence the margin
    // added again for the mouse. The second of the pair is the loop's end.
    const qreal endX = strip->loopMarkerPositions()->second;
    const QPoint handle(analysis::WaveformScrubber::kSideMargin + qRound(endX), 54);
    // Nine tenths of 200 s is the 180 s expected below. The drag runs at height 54, where the
    // marker can be grabbed, while the seeking click above was at 20.
    const QPoint target(analysis::WaveformScrubber::kSideMargin + qRound(w * 0.9), 54);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(strip, target);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, target);
    ASSERT_TRUE(service->loopRegion());
    EXPECT_NEAR(service->loopRegion()->end, 180, 1);
    EXPECT_EQ(fake->seeks.size(), 1) << "a marker drag does not seek";

    service->setRepeatMode(RepeatMode::Track);
    EXPECT_FALSE(strip->isLoopArmed()) << "armed exactly under section";
}

TEST_F(PlayerBarTest, BandTogglesFollowTheStoredEdges)
{
    QStringList labels;
    for (int i = 0; i < 6; ++i) {
        labels.append(bar->bandToggle(i)->label());
    }
    EXPECT_EQ(labels, (QStringList{u"0–80"_s, u"80–160"_s, u"160–320"_s, u"320–1.3k"_s,
                                   u"1.3k–5k"_s, u"5k–20k"_s}));
    EXPECT_EQ(bar->bandToggle(3)->toolTip(), u"Solo 320–1.3k Hz – combine with other bands"_s);
    EXPECT_EQ(bar->bandToggle(3)->accessibleName(), u"Solo 320–1.3k hertz"_s);

    QList<PlaybackBand> bands = defaultSoloBands();
    // Only this band is changed, and its new range overlaps its neighbour's 160–320: the label
    // must follow the stored edges alone. 250 stays as it is, and 2500 is shortened to 2.5k.
    bands[3] = {250, 2500};
    saveSoloBands(bands, prefs);
    // The bar is told to read the bands again after they were saved; the labels are checked only
    // after this call.
    bar->reloadBands();
    EXPECT_EQ(bar->bandToggle(3)->label(), u"250–2.5k"_s);
    EXPECT_EQ(bar->bandToggle(3)->toolTip(), u"Solo 250–2.5k Hz – combine with other bands"_s);
}

TEST_F(PlayerBarTest, TogglesAskThePlayerAndShowItsAnswer)
{
    playTrack(u"A"_s);
    click(bar->bandToggle(1));
    click(bar->bandToggle(4));
    EXPECT_TRUE(bar->bandToggle(1)->isChecked());
    EXPECT_TRUE(bar->bandToggle(4)->isChecked()) << "bands combine";

    click(bar->channelToggle(1));  // SIDE
    click(bar->channelToggle(0));  // MONO
    EXPECT_TRUE(bar->channelToggle(0)->isChecked());
    EXPECT_FALSE(bar->channelToggle(1)->isChecked()) << "one channel mode at a time";
    // A click on the mode that is already on turns it off, back to Normal.
    click(bar->channelToggle(0));
    EXPECT_EQ(service->channelMode(), ChannelMode::Normal);
    EXPECT_FALSE(bar->channelToggle(0)->isChecked());
    EXPECT_EQ(bar->channelToggle(2)->accessibleName(), u"Phone"_s);

    // The first click from off arms the section loop, which holds the player to one track, so
    // shuffle is disabled with a tooltip that says why.
    click(bar->repeatToggle());
    EXPECT_EQ(bar->repeatToggle()->toolTip(), u"Loop a section of this track"_s);
    EXPECT_EQ(bar->repeatToggle()->symbol(), u"arrow.2.squarepath"_s);
    EXPECT_FALSE(bar->shuffleToggle()->isEnabled());
    EXPECT_EQ(bar->shuffleToggle()->toolTip(), u"Shuffle stays off while one track is looping"_s);
    // Two more clicks pass the next mode and reach the list loop. Shuffle can be clicked again
    // there, which the rest of the test needs.
    click(bar->repeatToggle());
    click(bar->repeatToggle());
    EXPECT_EQ(bar->repeatToggle()->toolTip(), u"Loop this list"_s);
    click(bar->shuffleToggle());
    EXPECT_TRUE(bar->shuffleToggle()->isChecked());
    EXPECT_EQ(bar->shuffleToggle()->toolTip(), u"Shuffle this list"_s);
    EXPECT_EQ(bar->shuffleToggle()->accessibleName(), u"Shuffle On"_s);

    service->stop();
    EXPECT_FALSE(bar->repeatToggle()->isEnabled());
    EXPECT_TRUE(bar->repeatToggle()->isChecked()) << "disabled, the on look is kept";
}

TEST_F(PlayerBarTest, VolumeSliderWritesThePlayerWithoutEcho)
{
    int changes = 0;
    QObject::connect(service.get(), &PlaybackService::volumeChanged, [&changes] { ++changes; });
    bar->volumeSlider()->setValue(0);
    EXPECT_EQ(service->volume(), 0.0f);
    EXPECT_EQ(prefs.value(u"playbackVolume"_s).toDouble(), 0.0);
    EXPECT_EQ(changes, 1);
    // The slider counts in thousandths, so 0.25 stands at 250. The second change counted is the
    // one made by this call; an echo from the slider that signalled again would make it three.
    service->setVolume(0.25f);
    EXPECT_EQ(bar->volumeSlider()->value(), 250);
    EXPECT_EQ(changes, 2) << "setting the slider from the player does not write back";
}

TEST_F(PlayerBarTest, PlayRingKeepsTheGapBetweenTheDiscs)
{
    ASSERT_TRUE(ui::test::showActive(bar.get()));
    PlayButton* play = bar->playButton();
    EXPECT_EQ(play->size(), QSize(44, 44));
    // The button is as wide as its ring, with the smaller disc centred in it, so the disc starts
    // half the difference further in. QRect::right() is the last pixel inside the rectangle, hence
    // the extra 1: with the previous button ending at pixel 99 and the disc starting at 128, the
    // gap is 28.
    const int discLeft = play->geometry().left() + (PlayButton::kRing - PlayButton::kDisc) / 2;
    EXPECT_EQ(discLeft - bar->previousButton()->geometry().right() - 1, 28);
}

// Pictures of the bar for review, written when QUELTO_SHOTS_DIR names a folder: empty,
// selected, and playing with a loop and bands on, in two schemes.
TEST_F(PlayerBarTest, Shots)
{
    const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QDir().mkpath(folder);
    QByteArray wave(1000, Qt::Uninitialized);
    for (int i = 0; i < wave.size(); ++i) {
        // A fixed pattern, so every run draws the same waveform. The remainder is 0 to 149, and
        // each second hundred of samples is twice as tall: values run from 60 to 134 in the first
        // hundred and up to 209 in the next. Sample 1 gives 60 + 119 / 2 = 119.
        wave[i] = static_cast<char>(60 + (i * 7919 % 150) * (1 + (i / 100) % 2) / 2);
    }
    QImage art(300, 300, QImage::Format_RGB32);
    art.fill(QColor(u"#5b3f8c"_s));
    art.save(dir.filePath(u"a.jpg"_s));
    library[0].artworkPath = u"a.jpg"_s;
    library[0].bpm = 124;
    library[0].musicalKey = u"Fm"_s;
    library[0].lufsIntegrated = -7.6;
    library[0].durationSeconds = 200;
    prefs.setValue(u"quelto.playback.matchLoudness"_s, true);

    for (const ui::theme::Scheme& scheme : {ui::theme::nocturne(), ui::theme::openAir()}) {
        ui::setApplicationScheme(scheme);
        // The stop comes first because a loaded track wins over the selection. Clearing the
        // selection then empties the bar, and makes selecting A below a new request for peaks;
        // without an open request answerPeaks() would have no promise to finish.
        service->stop();
        bar->setSelectedTrackId(std::nullopt);
        const auto shoot = [&](const QString& state) {
            bar->show();
            // Gives the event loop a moment to work through what showing the bar and changing its
            // state set off, before the picture is taken.
            QTest::qWait(50);
            ui::test::render(bar.get()).save(
                QDir(folder).filePath(u"player-bar-%1-%2.png"_s.arg(state, scheme.id)));
        };
        shoot(u"empty"_s);
        bar->setSelectedTrackId(u"A"_s);
        answerPeaks(u"A"_s, wave);
        EXPECT_TRUE(QTest::qWaitFor([this] { return bar->artworkImage().has_value(); }, 3000));
        shoot(u"selected"_s);
        playTrack(u"A"_s);
        service->applyLoudnessMatching();
        service->setRepeatMode(RepeatMode::Section);
        service->setLoopStart(70);
        service->setLoopEnd(110);
        service->toggleSoloBand(2);
        service->toggleSoloBand(3);
        service->setChannelMode(ChannelMode::Mono);
        // 84 s lies inside the loop from 70 to 110 s, so the picture shows the playhead between
        // the two markers.
        service->handleTimeTick(84);
        shoot(u"playing"_s);
        // Back to plain listening, so the next scheme starts from an empty bar.
        service->setRepeatMode(RepeatMode::Off);
        service->toggleSoloBand(2);
        service->toggleSoloBand(3);
        service->setChannelMode(ChannelMode::Mono);
    }
}

}  // namespace
}  // namespace quelto::playback
