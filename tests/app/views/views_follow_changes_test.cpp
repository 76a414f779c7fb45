// Open views follow what changed while they show, in the running app: a track's new artwork in
// its table row and the player bar, a new colour scheme in every open window, a new scoring
// strictness in the label inspector. The database and another view had the new state; the view
// the user looked at kept the old one until a restart.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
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
#include "import/import_minimum_duration.h"
#include "inspector/views/analysis_section.h"
#include "inspector/views/inspector_parts.h"
#include "inspector/views/metadata_form.h"
#include "inspector/views/track_inspector_view.h"
#include "labels/scoring_strictness.h"
#include "labels/views/label_inspector.h"
#include "library/library_view_model.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "playback/views/player_bar.h"
#include "storage/artwork_cache.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "submissions/views/submission_inspector.h"
#include "submissions/views/submissions_tab.h"
#include "support/crash_options.h"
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
    // the label, and one submission of the first track to it.
    void storeLibrary()
    {
        storage::DatabaseManager manager(libraryFolder());
        ASSERT_TRUE(manager.setup());
        ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) -> Result<void> {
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
        const CrashReporterOptions crash =
            testing_support::testCrashOptions(dir.filePath(u"crashes"_s));
        QDir().mkpath(dir.filePath(u"tmp"_s));
        context = std::make_unique<AppContext>(AppContext::Options{
            settingsFile(), libraryFolder(), dir.filePath(u"tmp"_s), crash,
            UpdaterController::Options{}});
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
        QTest::qWaitFor([&] { return (found = root->findChild<T*>()) != nullptr; }, kWaitMs);
        return found;
    }
    // The Labels tab showing the label's inspector.
    labels::LabelInspectorView* openLabelInspector()
    {
        state().setSelectedTab(AppTab::Labels);
        state().setLabelsSelection({u"L1"_s});
        labels::LabelInspectorView* inspector = nullptr;
        QTest::qWaitFor([&] {
            inspector = content()->tabView(AppTab::Labels)->findChild<labels::LabelInspectorView*>();
            return inspector && inspector->isVisible() && inspector->labelId().value == u"L1" &&
                   !inspector->chart()->corridor().empty();
        }, kWaitMs);
        return inspector;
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

}  // namespace
}  // namespace quelto::app
