// Open views follow what changed while they show, in the running app: a track's new artwork in
// its table row and the player bar, a new colour scheme in every open window, a new scoring
// strictness in the label inspector. The database and another view had the new state; the view
// the user looked at kept the old one until a restart.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/app_context.h"
#include "app/app_tab.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/auxiliary_window.h"
#include "app/views/content_view.h"
#include "app/views/library_inspector_slot.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "curves/views/frequency_curve_view.h"
#include "analysis/waveform_peaks_cache.h"
#include "import/bookmark_resolver.h"
#include "import/import_minimum_duration.h"
#include "inspector/views/analysis_section.h"
#include "inspector/views/inspector_parts.h"
#include "inspector/views/metadata_form.h"
#include "inspector/views/track_inspector_view.h"
#include "labels/scoring_strictness.h"
#include "labels/label_rows.h"
#include "labels/labels_view_model.h"
#include "labels/views/label_inspector.h"
#include "labels/views/labels_tab.h"
#include "labels/views/labels_table.h"
#include "ui/filter_dropdown.h"
#include "library/library_view_model.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "playback/playback_readouts.h"
#include "playback/playback_service.h"
#include "playback/views/player_bar.h"
#include "playback/views/player_bar_controls.h"
#include "storage/artwork_cache.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "stats/views/library_stats_view.h"
#include "stats/views/stats_cards.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submission_inspector.h"
#include "submissions/views/submissions_tab.h"
#include "support/generated_audio.h"
#include "support/import_fixture.h"
#include "support/pulse_daemon.h"
#include "support/test_app_context.h"
#include "support/tag_fixtures.h"
#include "ui/system_colors.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/theme_manager.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;
using analysis::AnalysisStatus;
namespace theme = ui::theme;

constexpr int kWaitMs = 60000;

class FixedColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    theme::Appearance appearance() const override { return theme::Appearance::Dark; }
};

bool showsColour(const std::optional<QImage>& image, const QColor& color)
{
    if (!image || image->isNull()) {
        return false;
    }
    const QColor middle = image->pixelColor(image->width() / 2, image->height() / 2);
    return std::abs(middle.red() - color.red()) < 24 && std::abs(middle.green() - color.green()) < 24 &&
           std::abs(middle.blue() - color.blue()) < 24;
}

class ViewsFollowChanges : public testing::Test {
protected:
    ViewsFollowChanges()
    {
        Preferences settings(settingsFile());
        settings.setValue(import::kMinimumDurationKey.toString(), u"off"_s);
        settings.sync();
    }

    ~ViewsFollowChanges() override
    {
        shell.reset();
        context.reset();
        ui::setApplicationScheme(theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    QString settingsFile() const { return dir.filePath(u"settings.json"_s); }
    QString libraryFolder() const { return dir.filePath(u"quelto"_s); }

    // Three analysed own tracks of the label "Apex Audio" (enough for its profile's corridor),
    // the label, and one submission of the first track to it. `audio`: track A's file, else
    // it has none.
    void storeLibrary(const QString& audio = {}, const QByteArray& peaks = {})
    {
        std::optional<QByteArray> bookmark;
        if (!audio.isEmpty()) {
            auto made = import::BookmarkResolver().makeBookmark(audio);
            ASSERT_TRUE(made);
            bookmark = *made;
        }
        storage::DatabaseManager manager(libraryFolder());
        ASSERT_TRUE(manager.setup());
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
            const char* ids[] = {"A", "B", "C"};
            for (int i = 0; i < 3; ++i) {
                storage::Track track;
                track.id = storage::TrackId{QString::fromLatin1(ids[i])};
                track.filePath = u"/home/tester/Music/%1.flac"_s.arg(track.id.value);
                track.title = u"Track %1"_s.arg(track.id.value);
                track.artist = u"Mara Quell"_s;
                track.label = u"Apex Audio"_s;
                track.musicalKey = u"8A"_s;
                track.isOwnWork = true;
                track.analysisStatus = AnalysisStatus::Completed;
                track.lufsIntegrated = -9.0 - i;
                track.bandLow = 0.4;
                track.bandMid = 0.4;
                track.bandHigh = 0.2;
                QStringList bands;
                for (int band = 0; band < 10; ++band) {
                    bands << QString::number(0.05 + 0.01 * ((band + i) % 4));
                }
                track.bandSpectrum = u"["_s + bands.join(u',') + u"]"_s;
                track.createdAt = track.updatedAt = u"2026-01-02T03:04:05Z"_s;
                if (i == 0 && !audio.isEmpty()) {
                    track.filePath = audio;
                    track.fileBookmark = bookmark;
                    track.durationSeconds = 3;
                }
                if (i == 0 && !peaks.isEmpty()) {
                    track.waveformPeaks = peaks;
                }
                if (Result<void> inserted = track.insert(db); !inserted) {
                    return inserted;
                }
            }
            db.exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
                    "VALUES ('L1', 'Apex Audio', 0, 'pending', '2026-01-01T00:00:00Z', "
                    "'2026-01-01T00:00:00Z')");
            db.exec("INSERT INTO submissions (id, track_id, label_id, status, created_at, updated_at) "
                    "VALUES ('S1', 'A', 'L1', 'submitted', '2026-01-03T00:00:00Z', "
                    "'2026-01-03T00:00:00Z')");
            return {};
        }));
    }

    void launch()
    {
        context = testing_support::makeTestAppContext(dir, settingsFile(), libraryFolder());
        shell = std::make_unique<AppShell>(*context, ShellScreens{}, std::make_unique<FixedColors>());
        context->start();
        shell->mainWindow().resize(1400, 860);
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 3; }, kWaitMs));
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
    MainWindowState& state() const { return content()->state(); }
    library::LibraryViewModel& model() const { return *context->library().library(); }
    LibraryTab* libraryTab() const
    {
        return qobject_cast<LibraryTab*>(content()->tabView(AppTab::Library));
    }
    mytracks::MyTracksView* myTracks() const
    {
        return qobject_cast<mytracks::MyTracksView*>(content()->tabView(AppTab::MyTracks));
    }
    playback::PlayerBar* playerBar() const
    {
        return shell->mainWindow().findChild<playback::PlayerBar*>();
    }
    template <class T>
    T* waitForChild(QWidget* root) const
    {
        T* found = nullptr;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (found = root->findChild<T*>()) != nullptr; }, kWaitMs))
            << "no " << T::staticMetaObject.className() << " came";
        return found;
    }
    // The Labels tab showing the label's inspector.
    labels::LabelInspectorView* openLabelInspector()
    {
        state().setSelectedTab(AppTab::Labels);
        state().setLabelsSelection({u"L1"_s});
        labels::LabelInspectorView* inspector = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            inspector = content()->tabView(AppTab::Labels)->findChild<labels::LabelInspectorView*>();
            return inspector && inspector->isVisible() && inspector->labelId().value == u"L1" &&
                   !inspector->chart()->corridor().empty();
        }, kWaitMs);
        if (!shown) {
            ADD_FAILURE() << "the Labels tab never showed L1's inspector with its corridor";
            return nullptr;
        }
        return inspector;
    }
    // The song the tests below play: `first` of `versions` copied to music/song.flac, the library
    // launched with it imported and the song listed; then selected, played from the player bar
    // and heard. The path of the song; its id in `id`.
    QString launchPlayingSong(const QString& versions, const QString& first, QString& id)
    {
        const QString folder = dir.filePath(u"music"_s);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString song = QDir(folder).filePath(u"song.flac"_s);
        EXPECT_TRUE(QFile::copy(QDir(versions).filePath(first), song));
        storeLibrary();
        launch();
        QCoro::waitFor(model().importURLs({folder}));
        if (!QTest::qWaitFor([&] { return listedAt(song) != nullptr; }, kWaitMs)) {
            ADD_FAILURE() << "the song was not imported and analysed";
            return song;
        }
        id = listedAt(song)->id.value;
        playback::PlayerBar* bar = playerBar();
        state().setLibrarySelection({id});
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->displayTrackId() == id; }, kWaitMs));
        QTest::mouseClick(bar->playButton(), Qt::LeftButton);
        playback::PlaybackService& player = context->playback();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player.currentTrackId() == id && player.currentTime() > 1.0; }, kWaitMs))
            << player.failureMessage().toStdString();
        return song;
    }
    // The listed track of the file at `path`, or null.
    const storage::Track* listedAt(const QString& path) const
    {
        for (const storage::Track& track : model().tracks().tracks()) {
            if (track.filePath == path) {
                return &track;
            }
        }
        return nullptr;
    }
    static QString shotsDir()
    {
        const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
        }
        return shots;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

// Artwork given to a track, then replaced, shows in its Library row and in the player bar at
// once: no scrolling, no resize, no old picture left in either.
TEST_F(ViewsFollowChanges, ArtworkShowsInTheRowAndThePlayerBarAsItChanges)
{
    storeLibrary();
    launch();
    state().setLibrarySelection({u"A"_s});
    library::LibraryTrackTable* table = libraryTab()->pane()->table();
    ASSERT_TRUE(table->artworkLoader());
    playback::PlayerBar* bar = playerBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->displayTrackId() == u"A"; }, kWaitMs));
    const auto rowImage = [&] { return table->artworkLoader()->cache().find(u"A"_s); };
    const auto grabRow = [&](const QString& name) {
        if (const QString shots = shotsDir(); !shots.isEmpty()) {
            const int row = table->tableModel().rowOf(u"A"_s);
            const QRect rect(0, table->rowViewportPosition(row), std::min(table->viewport()->width(), 900),
                             table->rowHeight(row));
            table->viewport()->grab(rect).save(QDir(shots).filePath(name));
        }
    };

    SCOPED_TRACE("a first artwork");
    QCoro::waitFor(model().updateArtwork(u"A"_s, quelto::test::pngBytes(64, 64, Qt::red)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(rowImage(), Qt::red); }, 5000))
        << "the row shows the track's first artwork";
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(bar->artworkImage(), Qt::red); }, 5000))
        << "the player bar shows it";
    grabRow(u"artwork-row-before-replacement.png"_s);

    SCOPED_TRACE("a replacement under the same file name");
    QCoro::waitFor(model().updateArtwork(u"A"_s, quelto::test::pngBytes(64, 64, Qt::blue)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(rowImage(), Qt::blue); }, 5000))
        << "the row shows the new artwork";
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(bar->artworkImage(), Qt::blue); }, 5000))
        << "the player bar shows the new artwork";
    table->viewport()->repaint();
    grabRow(u"artwork-row-after-replacement.png"_s);

    SCOPED_TRACE("cleared");
    QCoro::waitFor(model().clearArtwork(u"A"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->artworkImage().has_value(); }, 5000));
    EXPECT_FALSE(rowImage().has_value());
}

// A track plays while its file is replaced by a song with another cover and the folder is
// imported again: the import updates the row in place and writes the new cover under the same
// artwork file name, and the player bar shows it beside the new title, as the table does.
TEST_F(ViewsFollowChanges, ThePlayerBarShowsTheCoverOfAFileUpdatedInPlace)
{
    QString error;
    ASSERT_NE(testing_support::PulseDaemon::shared(&error), nullptr) << error.toStdString();
    const QString versions = dir.filePath(u"versions"_s);
    ASSERT_TRUE(quelto::test::makeAudioFiles(
        versions, {{u"red.flac"_s, 440, 20.0, {{u"title"_s, u"First Bounce"_s}}, true, QColor(Qt::red)},
                   {u"blue.flac"_s, 660, 12.0, {{u"title"_s, u"Second Bounce"_s}}, true,
                    QColor(Qt::blue)}}));
    QString id;
    const QString song = launchPlayingSong(versions, u"red.flac"_s, id);
    ASSERT_FALSE(HasFailure());
    const QString folder = QFileInfo(song).path();
    const auto listed = [&] { return listedAt(song); };
    playback::PlayerBar* bar = playerBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsColour(bar->artworkImage(), Qt::red); }, kWaitMs))
        << "the bar shows the first cover";

    ASSERT_TRUE(QFile::remove(song));
    ASSERT_TRUE(QFile::copy(versions + u"/blue.flac"_s, song));
    QCoro::waitFor(model().importURLs({folder}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listed() && listed()->title == u"Second Bounce"_s; }, kWaitMs))
        << "the import updated the row";
    ASSERT_EQ(listed()->id.value, id) << "in place";
    ASSERT_EQ(listed()->artworkPath, u"artwork/%1.jpg"_s.arg(id)) << "under the same file name";
    EXPECT_EQ(context->playback().currentTrackId(), id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->titleText() == u"Second Bounce"_s; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(bar->artworkImage(), Qt::blue); }, 10'000))
        << "the bar still shows the replaced file's cover";
    if (const QString shots = shotsDir(); !shots.isEmpty()) {
        bar->grab().save(QDir(shots).filePath(u"player-bar-after-update-in-place.png"_s));
    }
    context->playback().stop();
}

// The loaded track's file is replaced in place by shorter audio while it plays, and the user
// re-analyses it (the inspector's "Re-analyze audio"): the row comes back with the new file's
// length, and from then on the player's axis is that length, the bar's remaining time counts
// down to it, and the playhead stops there when the new audio ends.
TEST_F(ViewsFollowChanges, ThePlayerTakesTheLengthOfAFileReplacedAndReanalysed)
{
    QString error;
    ASSERT_NE(testing_support::PulseDaemon::shared(&error), nullptr) << error.toStdString();
    const QString versions = dir.filePath(u"versions"_s);
    ASSERT_TRUE(quelto::test::makeAudioFiles(
        versions, {{u"long.flac"_s, 440, 30.0, {{u"title"_s, u"Long Bounce"_s}}},
                   {u"short.flac"_s, 660, 6.0, {{u"title"_s, u"Long Bounce"_s}}}}));
    QString id;
    const QString song = launchPlayingSong(versions, u"long.flac"_s, id);
    ASSERT_FALSE(HasFailure());
    const auto listed = [&] { return listedAt(song); };
    playback::PlaybackService& player = context->playback();
    playback::PlayerBar* bar = playerBar();
    ASSERT_NEAR(player.duration(), 30, 0.1);

    {
        QFile source(versions + u"/short.flac"_s);
        QFile target(song);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));  // as cp writes
        ASSERT_EQ(target.write(source.readAll()), source.size());
    }
    QCoro::waitFor(model().requeueTrackForAnalysis(id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const storage::Track* row = listed();
            return row && row->analysisStatus == AnalysisStatus::Completed &&
                   row->durationSeconds && *row->durationSeconds < 10;
        },
        kWaitMs))
        << "the analysis gave the row the new file's length";
    const double length = *listed()->durationSeconds;
    EXPECT_EQ(player.currentTrackId(), id);
    EXPECT_EQ(player.duration(), length) << "the player's axis is the new length";
    EXPECT_LE(player.currentTime(), length);
    EXPECT_EQ(bar->remainingText()->text(),
              u"-"_s + playback::formatPlaybackTime(std::max(length - bar->scrubTime(), 0.0)));
    if (const QString shots = shotsDir(); !shots.isEmpty()) {
        bar->grab().save(QDir(shots).filePath(u"player-bar-after-reanalysis.png"_s));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, kWaitMs))
        << "the new audio ended at " << player.currentTime();
    EXPECT_EQ(player.currentTime(), length) << "the playhead stops at the new end";
    EXPECT_EQ(bar->elapsedText()->text(), playback::formatPlaybackTime(length));
    player.stop();
}

// The Statistics window counts the submissions by status as they are now: one moved to another
// status in the tracker (saved in place, the list not read again) moves in the window's counts.
TEST_F(ViewsFollowChanges, StatisticsCountASubmissionsNewStatus)
{
    storeLibrary();
    launch();
    shell->openStatistics();
    ASSERT_TRUE(shell->statisticsWindow());
    auto* statistics = shell->statisticsWindow()->findChild<stats::LibraryStatsView*>();
    ASSERT_TRUE(statistics);
    const auto counts = [&] {
        QStringList shown;
        for (const stats::TopCount& count : statistics->statusCard()->byStatus()) {
            shown << count.name + u'=' + QString::number(count.count);
        }
        return shown.join(u',');
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts() == u"submitted=1"; }, kWaitMs))
        << counts().toStdString();

    const storage::Submission* stored = context->submissions().find(u"S1"_s);
    ASSERT_TRUE(stored);
    storage::Submission accepted = *stored;
    accepted.status = storage::SubmissionStatus::Accepted;
    QCoro::waitFor(context->submissions().update(accepted));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts() == u"accepted=1"; }, kWaitMs))
        << "the window still counts " << counts().toStdString();
}

// "Retry Analysis" takes a track's row out of the list and puts it back when the analysis ends
// (at the end of the list, with its new figures): the Library and My Tracks tables show the
// new waveform beside the new figures, not the one the row had before, and so does the player
// bar showing the track.
TEST_F(ViewsFollowChanges, WaveformsFollowARetriedAnalysisInEveryView)
{
    const QString audio = quelto::test::generateSine(dir.path(), u"A.flac"_s, 3);
    ASSERT_FALSE(audio.isEmpty());
    const QByteArray before(1000, char(7));  // not what a sine's analysis gives
    storeLibrary(audio, before);
    launch();
    state().setLibrarySelection({u"A"_s});
    library::LibraryTrackTable* library = libraryTab()->pane()->table();
    state().setSelectedTab(AppTab::MyTracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return myTracks() && myTracks()->table(); }, kWaitMs));
    library::LibraryTrackTable* mine = myTracks()->table();
    playback::PlayerBar* bar = playerBar();
    ASSERT_TRUE(bar);
    const auto shows = [&](const QByteArray& peaks) {
        const auto holds = [&](library::LibraryTrackTable* table) {
            table->requestVisibleCells();
            const QByteArray* held = table->peaksOf(u"A"_s);
            return held && *held == peaks;
        };
        return holds(library) && holds(mine) && bar->waveformPeaks() == peaks;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(before); }, kWaitMs))
        << "every view shows the stored waveform";

    QCoro::waitFor(model().retryAnalysis(u"A"_s));
    const auto analysed = [&] {
        const storage::Track* track = model().tracks().find(u"A"_s);
        return track && track->analysisStatus == AnalysisStatus::Completed;
    };
    ASSERT_TRUE(QTest::qWaitFor(analysed, kWaitMs)) << "the analysis ends and the row comes back";
    const std::optional<QByteArray> after = context->peaksCache().load(u"A"_s);
    ASSERT_TRUE(after);
    ASSERT_NE(*after, before);
    // The row left the list meanwhile, and the selection with it: chosen again.
    state().setLibrarySelection({u"A"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(*after); }, 10'000))
        << "the new waveform shows in the Library, My Tracks and the player bar";
}

// "Retry Analysis" takes the loaded track's row out of the list until the run ends: the player
// bar keeps showing the track's title, artist and figures meanwhile (not "– BPM" and
// "– LUFS"), and takes the new figures when the row comes back.
TEST_F(ViewsFollowChanges, ThePlayerBarKeepsTheLoadedTracksDetailsThroughARetry)
{
    QString error;
    ASSERT_NE(testing_support::PulseDaemon::shared(&error), nullptr) << error.toStdString();
    const QString audio = quelto::test::generateSine(dir.path(), u"A.flac"_s, 20);
    ASSERT_FALSE(audio.isEmpty());
    storeLibrary(audio);
    {
        SQLite::Database db(QDir(libraryFolder()).filePath(u"library.sqlite"_s).toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec("UPDATE tracks SET bpm = 126, lufs_integrated = -14.3 WHERE id = 'A'");
    }
    launch();
    state().setLibrarySelection({u"A"_s});
    playback::PlayerBar* bar = playerBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->displayTrackId() == u"A"; }, kWaitMs));
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->playback().currentTrackId() == u"A"; },
                                kWaitMs))
        << context->playback().failureMessage().toStdString();

    // The bar's title, artist, tempo, key and loudness (chips 0, 1 and 3).
    const auto shown = [bar] {
        return QStringList{bar->titleText(), bar->artistText(), bar->chip(0)->value(),
                           bar->chip(1)->value(), bar->chip(3)->value()}
            .join(u" | "_s)
            .toStdString();
    };
    const QString storedLoudness = playback::readoutsFor({126.0, u"8A"_s, -14.3, 3.0}).loudness;
    const auto expected = [](const QString& loudness) {
        return (u"Track A | Mara Quell | 126 | 8A | "_s + loudness).toStdString();
    };
    const std::string before = shown();
    ASSERT_EQ(before, expected(storedLoudness));

    // What the bar shows once it has heard that the row left the list.
    std::optional<std::string> whileAway;
    const QMetaObject::Connection removed =
        QObject::connect(&model().tracks(), &QAbstractItemModel::rowsRemoved, bar, [&] {
            if (!model().tracks().contains(u"A"_s) && !whileAway) {
                whileAway = shown();
                if (const QString shots = shotsDir(); !shots.isEmpty()) {
                    bar->grab().save(QDir(shots).filePath(u"player-bar-during-retry.png"_s));
                }
            }
        });
    QCoro::waitFor(model().retryAnalysis(u"A"_s));
    QObject::disconnect(removed);
    ASSERT_TRUE(whileAway) << "the retry left the row in the list";
    EXPECT_EQ(*whileAway, before) << "the bar lost the loaded track's details";
    EXPECT_EQ(context->playback().currentTrackId(), u"A");

    const auto analysed = [&] {
        const storage::Track* track = model().tracks().find(u"A"_s);
        return track && track->analysisStatus == AnalysisStatus::Completed;
    };
    ASSERT_TRUE(QTest::qWaitFor(analysed, kWaitMs)) << "the analysis ends and the row comes back";
    const storage::Track& back = *model().tracks().find(u"A"_s);
    ASSERT_TRUE(back.lufsIntegrated);
    const QString loudness =
        playback::readoutsFor({back.bpm, back.musicalKey, back.lufsIntegrated, back.durationSeconds})
            .loudness;
    ASSERT_NE(loudness, storedLoudness);
    EXPECT_EQ(shown(), expected(loudness)) << "the bar shows the figures the row came back with";
    context->playback().stop();
}

// My Tracks behind another tab makes its list again only when it shows: what changed meanwhile
// (a track moved to Recently Deleted) is in it from its first paint, and nothing before.
TEST_F(ViewsFollowChanges, MyTracksBehindAnotherTabCatchesUpWhenItShows)
{
    storeLibrary();
    launch();
    state().setSelectedTab(AppTab::MyTracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return myTracks() && myTracks()->isVisible(); }, kWaitMs));
    ASSERT_EQ(myTracks()->displayedIds().size(), 3);
    state().setSelectedTab(AppTab::Library);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !myTracks()->isVisible(); }, kWaitMs));

    auto moving = model().moveTracksToRecentlyDeleted({u"B"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().tracks().contains(u"B"_s); }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(myTracks()->displayedIds().size(), 3) << "no list made for a tab nobody sees";
    EXPECT_TRUE(myTracks()->selection().isEmpty());

    state().setSelectedTab(AppTab::MyTracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return myTracks()->isVisible(); }, kWaitMs));
    EXPECT_EQ(myTracks()->displayedIds(), (QStringList{u"A"_s, u"C"_s}))
        << "the list is made as the tab shows";
    EXPECT_EQ(myTracks()->table()->model()->rowCount(), 2);
}

// The Labels tab behind another tab makes no rows for the labels the launch loads, nor for a
// label changed meanwhile; its rows, with their figures, and its filter options are there as it
// comes forward, before it paints.
TEST_F(ViewsFollowChanges, TheLabelsTabBehindAnotherMakesItsRowsWhenItComesForward)
{
    storeLibrary();
    launch();
    auto* tab = qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels));
    ASSERT_TRUE(tab);
    ASSERT_EQ(context->labels().labels().size(), 1u);
    const QFuture<void> rated = context->labels().setRating(labels::LabelId{u"L1"_s}, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rated.isFinished(); }, kWaitMs));
    ASSERT_EQ(context->labels().labels().front().rating, 4);
    QTest::qWait(50);
    EXPECT_TRUE(tab->rows().allRows().empty()) << "no rows made for a tab nobody sees";
    EXPECT_EQ(tab->table()->model()->rowCount(), 0);

    state().setSelectedTab(AppTab::Labels);
    ASSERT_EQ(tab->rows().displayedCount(), 1) << "the rows are made as the tab comes forward";
    const labels::LabelRow& row = tab->rows().displayedRow(0);
    EXPECT_EQ(row.label.name, u"Apex Audio"_s);
    EXPECT_EQ(row.label.rating, 4);
    EXPECT_EQ(row.trackCount, 3);
    EXPECT_EQ(row.aggregatedArtists, QStringList{u"Mara Quell"_s});
    EXPECT_EQ(tab->table()->model()->rowCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tab->artistDropdown()->options() == QVariantList{u"Mara Quell"_s}; }, kWaitMs))
        << "the Artist filter offers the library's artists";
}

// A new scoring strictness widens or narrows the label profile's corridor in the open label
// inspector, as it does in the track inspectors, without the label being picked again.
TEST_F(ViewsFollowChanges, TheLabelInspectorFollowsTheScoringStrictness)
{
    storeLibrary();
    launch();
    labels::LabelInspectorView* inspector = openLabelInspector();
    ASSERT_TRUE(inspector);
    const auto upperEdges = [&] {
        std::vector<double> edges;
        for (const curves::CorridorPoint& point : inspector->chart()->corridor()) {
            edges.push_back(point.upper);
        }
        return edges;
    };
    context->preferences().setValue(labels::kFitScoringStrictnessKey.toString(), u"lenient"_s);
    const std::vector<double> lenient = upperEdges();
    context->preferences().setValue(labels::kFitScoringStrictnessKey.toString(), u"strict"_s);
    const std::vector<double> strict = upperEdges();
    ASSERT_EQ(lenient.size(), strict.size());
    EXPECT_NE(lenient, strict) << "the corridor follows the strictness";
    context->preferences().setValue(labels::kFitScoringStrictnessKey.toString(), u"lenient"_s);
    EXPECT_EQ(upperEdges(), lenient);
}

// The rgb of each token of a scheme.
QSet<QRgb> tokenColours(const theme::Scheme& scheme)
{
    QSet<QRgb> colours;
    for (const theme::TokenField& field : theme::kTokenFields) {
        colours.insert((scheme.*field.member).rgb() & 0xFFFFFF);
    }
    return colours;
}

// Colours a part took from the old scheme and kept after the switch: a palette role set on a
// widget, or a colour named in its style sheet, equal to a token of the old scheme and to none
// of the new one. Parts that show a scheme of their own (previews) are left out, and so are
// parts not on screen (other panes, closed popups): they take the scheme as they show.
QStringList staleColours(QWidget* root, const theme::Scheme& old, const theme::Scheme& now)
{
    QSet<QRgb> stale = tokenColours(old);
    stale.subtract(tokenColours(now));
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || ui::schemeFor(widget)->id != now.id) {
            continue;
        }
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                             widget->objectName() + u' ' +
                             (qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text().left(30)
                                                             : QString());
        const QPalette palette = widget->palette();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            if (!(palette.resolveMask() & (quint64(1) << (int(QPalette::Active) * QPalette::NColorRoles + role)))) {
                continue;  // not set on the widget: it follows the application's palette
            }
            const QRgb rgb = palette.color(QPalette::Active, colorRole).rgb() & 0xFFFFFF;
            if (stale.contains(rgb)) {
                found << name + u" palette role "_s + QString::number(role);
            }
        }
        const QString sheet = widget->styleSheet().toUpper();
        for (QRgb rgb : stale) {
            if (sheet.contains(QColor(rgb).name().toUpper())) {
                found << name + u" style sheet "_s + QColor(rgb).name();
            }
        }
    }
    return found;
}

// A scheme switch re-themes every open window at once: both track inspectors, the label
// inspector, the A&R Tracker's inspector, Statistics and Settings keep no colour of the old
// scheme, and the parts named below show the new scheme's tokens.
TEST_F(ViewsFollowChanges, ASchemeSwitchReThemesEveryOpenWindow)
{
    {
        Preferences settings(settingsFile());
        settings.setValue(QLatin1StringView(ui::ThemeManager::kThemeIdKey), u"openair"_s);
        settings.sync();
    }
    storeLibrary();
    launch();
    const theme::Scheme old = theme::scheme(u"openair");
    const theme::Scheme now = theme::scheme(u"pulse");
    ASSERT_EQ(ui::applicationScheme()->id, old.id);

    // Every window and inspector open.
    state().setMyTracksSelection({u"B"_s});
    state().setSelectedTab(AppTab::MyTracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return myTracks()->inspector() && myTracks()->inspector()->isVisible(); },
                                kWaitMs));
    inspector::TrackInspectorView* inMyTracks = myTracks()->inspector();
    labels::LabelInspectorView* labelInspector = openLabelInspector();
    ASSERT_TRUE(labelInspector);
    auto* tracker = content()->tabView(AppTab::Submissions)->findChild<submissions::SubmissionsTab*>();
    if (!tracker) {
        tracker = qobject_cast<submissions::SubmissionsTab*>(content()->tabView(AppTab::Submissions));
    }
    ASSERT_TRUE(tracker);
    state().setSelectedTab(AppTab::Submissions);
    tracker->openSubmission(u"S1"_s);
    ASSERT_TRUE(tracker->inspector());
    state().setSelectedTab(AppTab::Library);
    state().setLibrarySelection({u"A"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        inspector::TrackInspectorView* view = libraryTab()->inspectorSlot()->inspector();
        return view && view->isVisible() && view->model().track().id.value == u"A";
    }, kWaitMs));
    inspector::TrackInspectorView* inLibrary = libraryTab()->inspectorSlot()->inspector();
    shell->openStatistics();
    shell->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->statisticsWindow()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->settingsWindow()));
    QTest::qWait(50);

    shell->themeManager().setTheme(now.id);
    // Queued rebuilds and the paints that take the scheme run.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->grab();
        }
    }
    QTest::qWait(50);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->grab();
        }
    }
    // A rebuilt label inspector is a new set of parts.
    labelInspector = content()->tabView(AppTab::Labels)->findChild<labels::LabelInspectorView*>();
    ASSERT_TRUE(labelInspector);

    for (QWidget* window : {static_cast<QWidget*>(&shell->mainWindow()),
                            static_cast<QWidget*>(shell->statisticsWindow()),
                            static_cast<QWidget*>(shell->settingsWindow())}) {
        SCOPED_TRACE(window->metaObject()->className());
        const QStringList stale = staleColours(window, old, now);
        EXPECT_TRUE(stale.isEmpty()) << stale.join(u"; "_s).toStdString();
    }
    // The inspectors of the tabs behind the current one are open too: each shows the new
    // scheme as its tab comes to the front.
    const std::pair<AppTab, QWidget*> behind[] = {{AppTab::MyTracks, inMyTracks},
                                                  {AppTab::Labels, labelInspector},
                                                  {AppTab::Submissions, tracker->inspector()}};
    for (const auto& [tab, inspector] : behind) {
        SCOPED_TRACE(inspector->metaObject()->className());
        state().setSelectedTab(tab);
        shell->mainWindow().grab();
        ASSERT_TRUE(inspector->isVisible());
        const QStringList stale = staleColours(inspector, old, now);
        EXPECT_TRUE(stale.isEmpty()) << stale.join(u"; "_s).toStdString();
    }

    // The parts the user saw keep the old scheme, by name.
    for (inspector::TrackInspectorView* view : {inLibrary, inMyTracks}) {
        for (inspector::SectionTitleBar* bar : view->findChildren<inspector::SectionTitleBar*>()) {
            SCOPED_TRACE(bar->title().toStdString());
            QLabel* title = nullptr;
            for (QLabel* label : bar->findChildren<QLabel*>()) {
                if (label->text() == bar->title()) {
                    title = label;
                }
            }
            ASSERT_TRUE(title);
            EXPECT_EQ(title->palette().color(QPalette::WindowText), now.textPrimary);
        }
        auto* analysis = view->findChild<inspector::AnalysisSection*>();
        ASSERT_TRUE(analysis);
        // The tracks' files are not on this machine: "File Missing", in the error colour.
        EXPECT_EQ(analysis->badge()->text(), u"File Missing"_s);
        EXPECT_EQ(analysis->badge()->foreground(), now.error);
        EXPECT_EQ(analysis->badge()->background(), theme::withOpacity(now.error, 0.15));
        auto* form = view->findChild<inspector::MetadataForm*>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->camelotValue()->palette().color(QPalette::WindowText), now.textPrimary);
    }
    EXPECT_EQ(labelInspector->palette().color(QPalette::Window), ui::paletteFor(now).color(QPalette::Window))
        << "the label inspector's canvas";

    if (const QString shots = shotsDir(); !shots.isEmpty()) {
        state().setSelectedTab(AppTab::Library);
        QTest::qWait(20);
        shell->mainWindow().grab().save(QDir(shots).filePath(u"scheme-switch-library-inspector.png"_s));
        // Its "Audio analysis" and "Frequency profile" sections.
        if (auto* scroll = inLibrary->findChild<QScrollArea*>()) {
            scroll->ensureWidgetVisible(inLibrary->findChild<inspector::AnalysisSection*>(), 0, 0);
        }
        QTest::qWait(20);
        inLibrary->grab().save(QDir(shots).filePath(u"scheme-switch-track-inspector-sections.png"_s));
        state().setSelectedTab(AppTab::Labels);
        QTest::qWait(20);
        shell->mainWindow().grab().save(QDir(shots).filePath(u"scheme-switch-label-inspector.png"_s));
    }
}

}  // namespace
}  // namespace quelto::app
