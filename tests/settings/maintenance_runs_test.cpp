/*
 * Checks the library maintenance runs first as plain functions on a seeded database, then through
 * the runner that starts them on threads of their own. A run is judged by its status text, by
 * whether it asks for a library reset and by the rows it leaves behind. Fake readers choose
 * success or failure from the bookmark text, while TEMP triggers, a dropped table or a null pool
 * make the database side fail. In the runner tests a semaphore inside the pool link holds a run at
 * a known point. Its end is awaited with QTRY macros, which keep the event loop turning meanwhile.
 */
#include "settings/maintenance_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <semaphore>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "platform/logger.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"

namespace quelto::settings {
namespace {

using storage::LogCapture;
using storage::TempLibrary;

const QString kNow = QStringLiteral("2026-12-14T00:00:00Z");

class MaintenanceRunsTest : public storage::StorageTest {
protected:
    // T1 has a mix type in its title but none stored, T2 the reverse, and T3 is deleted with a
    // title that would change it if it were processed. T1 and T2 share a label but differ in genre
    // and tempo, which gives the label runs something to combine. No track has a bookmark, so a
    // duration run counts both live ones as failed.
    void seed()
    {
        exec("INSERT INTO labels (id, name, auto_created, genres, created_at, updated_at) VALUES "
             "('L1', 'Dub Lab', 0, 'Dub', 'c', 'u');"
             "INSERT INTO tracks (id, file_path, title, mix_type, label, genre, bpm, created_at, updated_at) VALUES "
             "('T1', '/m/1.wav', 'Song (Extended Mix)', NULL, 'Dub Lab', 'Techno', 124, 'c', 'u'),"
             "('T2', '/m/2.wav', 'Plain Title', 'Remix', 'Dub Lab', 'Dub', 132, 'c', 'u');"
             "INSERT INTO tracks (id, file_path, title, mix_type, deleted_at, created_at, updated_at) VALUES "
             "('T3', '/m/3.wav', 'Gone (Remix)', 'Edit', 'd', 'c', 'u')");
    }
    // A trigger on the writer's connection that fails the run's statements on `table`.
    void failUpdatesOn(const std::string& table)
    {
        // RAISE(ABORT) undoes the statement that fired the trigger and returns 'held' as the error
        // text, which the tests then look for in the log. The trigger name is fixed, so it must be
        // dropped before this is called again.
        ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
            db.exec("CREATE TEMP TRIGGER fail_run BEFORE UPDATE ON " + table
                    + " BEGIN SELECT RAISE(ABORT, 'held'); END");
        }));
    }
};

TEST_F(MaintenanceRunsTest, EmptyLibraryTexts)
{
    const MaintenanceOutcome mix = applyMixTypesFromTitles(pool(), kNow);
    EXPECT_EQ(mix.status, QStringLiteral("No tracks to process."));
    // With no tracks the mix-type run asks for no reset, whereas the two label runs report success
    // and ask for one even when there is nothing to sync.
    EXPECT_FALSE(mix.postsReset);
    const MaintenanceOutcome genres = syncLabelGenresFromTracks(pool());
    EXPECT_EQ(genres.status, QStringLiteral("Done – label genres synced."));
    EXPECT_TRUE(genres.postsReset);
    const MaintenanceOutcome tempos = syncLabelTempoRangesFromTracks(pool());
    EXPECT_EQ(tempos.status, QStringLiteral("Done – tempo ranges synced."));
    EXPECT_TRUE(tempos.postsReset);
}

TEST_F(MaintenanceRunsTest, MixTypesOverwriteOrClearLiveTracksOnly)
{
    seed();
    const MaintenanceOutcome outcome = applyMixTypesFromTitles(pool(), kNow);
    // Clearing counts as applying: T1 gets 'Extended Mix' from its title, T2 loses 'Remix' because
    // its title names none, and together they make the 2. Deleted T3 keeps 'Edit' although its
    // title says Remix.
    EXPECT_EQ(outcome.status, QStringLiteral("Done – mix types applied to 2 tracks."));
    EXPECT_TRUE(outcome.postsReset);
    EXPECT_EQ(queryText("SELECT mix_type FROM tracks WHERE id = 'T1'"), "Extended Mix");
    EXPECT_EQ(queryInt("SELECT mix_type IS NULL FROM tracks WHERE id = 'T2'"), 1);
    EXPECT_EQ(queryText("SELECT mix_type FROM tracks WHERE id = 'T3'"), "Edit");
    EXPECT_EQ(queryText("SELECT updated_at FROM tracks WHERE id = 'T2'"), kNow.toStdString());
}

TEST_F(MaintenanceRunsTest, LabelRunsUpdateTheNamedLabel)
{
    seed();
    EXPECT_TRUE(syncLabelGenresFromTracks(pool()).postsReset);
    // The label already holds Dub and the tracks bring Techno and Dub, yet Dub appears once.
    EXPECT_EQ(queryText("SELECT genres FROM labels WHERE id = 'L1'"), "Dub, Techno");
    EXPECT_TRUE(syncLabelTempoRangesFromTracks(pool()).postsReset);
    // The range runs from the lowest to the highest tempo of the label's tracks, here 124 from T1
    // and 132 from T2.
    EXPECT_EQ(queryInt("SELECT tempo_low FROM labels WHERE id = 'L1'"), 124);
    EXPECT_EQ(queryInt("SELECT tempo_high FROM labels WHERE id = 'L1'"), 132);
}

TEST_F(MaintenanceRunsTest, AFailingStatementChangesNoRow)
{
    seed();
    // Despite its name, column holds a whole query that returns one text. Each query includes
    // updated_at, so a run that only touched the timestamp would also be noticed.
    struct Case {
        const char* table;
        std::function<MaintenanceOutcome(storage::DatabasePool&)> run;
        const char* column;
    };
    const Case cases[] = {
        {"tracks", [](storage::DatabasePool& p) { return applyMixTypesFromTitles(p, kNow); },
         "SELECT group_concat(coalesce(mix_type, '-') || updated_at) FROM tracks"},
        {"labels", [](storage::DatabasePool& p) { return syncLabelGenresFromTracks(p); },
         "SELECT genres || updated_at FROM labels"},
        {"labels", [](storage::DatabasePool& p) { return syncLabelTempoRangesFromTracks(p); },
         "SELECT coalesce(tempo_low, '-') || updated_at FROM labels"},
    };
    // A failed run is the user's to retry: it is logged, and crash reporting never hears of it.
    int reported = 0;
    Logger::setErrorReporter([&reported](const Error&, const QMap<QString, QString>&) { ++reported; });
    for (const Case& c : cases) {
        failUpdatesOn(c.table);
        const std::string before = queryText(c.column);
        // A new capture for each case keeps the count below to the lines of this one run.
        LogCapture log;
        const MaintenanceOutcome outcome = c.run(pool());
        EXPECT_EQ(outcome.status, QStringLiteral("Error – see the log for details.")) << c.column;
        EXPECT_FALSE(outcome.postsReset);
        EXPECT_EQ(queryText(c.column), before);
        const QStringList lines = log.messages(QStringLiteral("database"), QStringLiteral("held"));
        ASSERT_EQ(lines.size(), 1) << c.column;
        EXPECT_EQ(log.levelOf(QStringLiteral("database"), lines.front()), QStringLiteral("error"));
        EXPECT_EQ(reported, 0) << c.column;
        // The next case creates a trigger of the same name, and the two label cases even use the
        // same table, so the old one has to go first.
        ASSERT_TRUE(pool().write([](SQLite::Database& db) { db.exec("DROP TRIGGER temp.fail_run"); }));
    }
    Logger::setErrorReporter({});
}

// --- The per-track runs ---

// Fake readers keyed by the bookmark text: "fail" fails, anything else succeeds.
MaintenanceServices fakeServices(int* peaksCleared = nullptr, int* spectraCleared = nullptr)
{
    // The optional counters record how often a run clears each cache. The lambdas keep the bare
    // pointers, so a counter must outlive the services; null means that nobody counts.
    MaintenanceServices services;
    services.waveformPeaks = [](const QByteArray& bookmark, const CancelToken&) -> Result<QByteArray> {
        if (bookmark.startsWith("fail")) {
            // The bookmark is part of the message, so a test can tell from a log line or a status
            // which track's error was kept.
            return fail(QStringLiteral("waveform"), 1, QString::fromUtf8("cannot decode " + bookmark));
        }
        return QByteArray(1000, '\x7f');
    };
    services.bandAnalysis = [](const QByteArray& bookmark, const CancelToken&) -> Result<analysis::BandResult> {
        if (bookmark.startsWith("fail")) {
            return fail(QStringLiteral("spectrum"), 1, QString::fromUtf8("cannot decode " + bookmark));
        }
        analysis::BandResult bands{0.5, 0.3, 0.2, {}};
        bands.spectrum.fill(0.1);
        // Spoils the mid share and a single spectrum value while low and high stay finite. This
        // shows that a bad share is dropped on its own, but one bad value drops the whole
        // spectrum.
        if (bookmark.startsWith("nan")) {
            bands.mid = std::numeric_limits<double>::quiet_NaN();
            bands.spectrum[3] = std::numeric_limits<double>::infinity();
        }
        return bands;
    };
    // Unlike the other two readers this one returns an optional, so a failure carries no error
    // text.
    services.duration = [](const QByteArray& bookmark, const CancelToken&) -> std::optional<double> {
        if (bookmark.startsWith("fail")) {
            return std::nullopt;
        }
        return 241.5;
    };
    services.clearWaveformCache = [peaksCleared] {
        if (peaksCleared) ++*peaksCleared;
    };
    services.clearSpectrumCache = [spectraCleared] {
        if (spectraCleared) ++*spectraCleared;
    };
    return services;
}

class PerTrackRunsTest : public MaintenanceRunsTest {
protected:
    // Live tracks with the given bookmarks (NULL for an empty one), ids T1, T2, ...; nothing
    // computed yet.
    void seedTracks(std::initializer_list<const char*> bookmarks)
    {
        // An empty bookmark still uses up a number: {"a", "", "b"} gives T1 and T3 with bookmarks
        // and T2 with NULL. The text is pasted into the SQL, so it must not contain a single
        // quote.
        int n = 0;
        for (const char* bookmark : bookmarks) {
            ++n;
            const std::string value = *bookmark ? "CAST('" + std::string(bookmark) + "' AS BLOB)" : "NULL";
            exec("INSERT INTO tracks (id, file_path, title, file_bookmark, created_at, updated_at) VALUES ('T"
                 + quelto::testing_support::num(n) + "', '/m/" + quelto::testing_support::num(n) + ".wav', 'Song " + quelto::testing_support::num(n)
                 + "', " + value + ", 'c', 'u')");
        }
    }
    std::vector<QString> progress;
    // The callback appends to the fixture's vector without a lock. It suits runs called directly
    // from the test, which have returned by the time the vector is read.
    MaintenanceProgress record()
    {
        return [this](const QString& text) { progress.push_back(text); };
    }
};

TEST_F(PerTrackRunsTest, EmptyLibraryTextsPostNothing)
{
    LogCapture log;
    const MaintenanceServices services = fakeServices();
    struct Case {
        MaintenanceOutcome outcome;
        const char* text;
    };
    // All three runs take place while this array is built, so the log capture has to exist before
    // it. The loop below only compares their results.
    const Case cases[] = {
        {computeMissingWaveforms(pool(), services, kNow, record()),
         "All tracks already have waveforms – nothing to compute."},
        {computeMissingFrequencyCurves(pool(), services, kNow, record()),
         "All analyzed tracks already have a frequency curve."},
        {recomputeMissingDurations(pool(), services, kNow, record()), "No tracks need recomputing."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.outcome.status, QString::fromUtf8(c.text));
        EXPECT_FALSE(c.outcome.postsReset) << c.text;
    }
    EXPECT_TRUE(progress.empty());
    // Only the waveform run says it started on nothing.
    EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("starting on")),
              QStringList{QStringLiteral("[bulkWaveform] starting on 0 tracks")});
}

TEST_F(PerTrackRunsTest, WaveformTextsCountSuccessesAndFailures)
{
    struct Case {
        std::initializer_list<const char*> bookmarks;
        const char* text;
    };
    // The cases cover the singular, the plural and the wording that takes over as soon as one
    // track failed.
    const Case cases[] = {
        {{"a"}, "Computed waveforms for 1 track."},
        {{"a", "b", "c"}, "Computed waveforms for 3 tracks."},
        {{"a", "fail", "c"}, "Computed 2, failed 1. See the log for details."},
    };
    for (const Case& c : cases) {
        // Every case needs its own library, because tracks that got their peaks in one case would
        // no longer be selected in the next.
        TempLibrary fresh;
        int n = 0;
        for (const char* bookmark : c.bookmarks) {
            ++n;
            fresh.exec("INSERT INTO tracks (id, file_path, title, file_bookmark, created_at, updated_at) VALUES ('T"
                       + quelto::testing_support::num(n) + "', '/m/" + quelto::testing_support::num(n) + "', 'S', CAST('" + bookmark
                       + "' AS BLOB), 'c', 'u')");
        }
        int cleared = 0;
        const MaintenanceOutcome outcome =
            computeMissingWaveforms(fresh.pool(), fakeServices(&cleared), kNow, {});
        EXPECT_EQ(outcome.status, QString::fromUtf8(c.text));
        EXPECT_TRUE(outcome.postsReset);
        // The cache is cleared once for the whole run, whether it computed one track or three.
        EXPECT_EQ(cleared, 1);
    }
}

TEST_F(PerTrackRunsTest, WaveformsSelectLiveTracksWithABookmarkAndNoPeaks)
{
    LogCapture log;
    // Only T1 and T3 qualify: T2 has no bookmark, T4 gets peaks in the next statement and T9 is
    // deleted. That makes the total in the progress texts 2, and T3 then fails.
    seedTracks({"a", "", "fail-x", "b"});
    exec("UPDATE tracks SET waveform_peaks = x'01' WHERE id = 'T4';"
         "INSERT INTO tracks (id, file_path, file_bookmark, deleted_at, created_at, updated_at) VALUES "
         "('T9', '/m/9', CAST('a' AS BLOB), 'd', 'c', 'u')");
    const MaintenanceOutcome outcome = computeMissingWaveforms(pool(), fakeServices(), kNow, record());
    EXPECT_EQ(outcome.status, QStringLiteral("Computed 1, failed 1. See the log for details."));
    EXPECT_EQ(progress, (std::vector<QString>{QStringLiteral("Computing 1 of 2…"), QStringLiteral("Computing 2 of 2…")}));
    EXPECT_EQ(queryInt("SELECT length(waveform_peaks) FROM tracks WHERE id = 'T1'"), 1000);
    EXPECT_EQ(queryText("SELECT updated_at FROM tracks WHERE id = 'T1'"), kNow.toStdString());
    // The three without peaks are T2, which was not selected, T3, which failed, and deleted T9.
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE waveform_peaks IS NULL"), 3);
    EXPECT_EQ(queryText("SELECT updated_at FROM tracks WHERE id = 'T9'"), "u");
    // The log line names the track's id and title together with the reader's error, so a failure
    // can be traced to its file even though the status only gives counts.
    EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("FAILED")),
              QStringList{QStringLiteral("[bulkWaveform] FAILED for T3 (Song 3): cannot decode fail-x")});
    EXPECT_EQ(log.levelOf(QStringLiteral("analysis"), QStringLiteral("[bulkWaveform] done: 1 succeeded, 1 failed")),
              QStringLiteral("info"));
}

TEST_F(PerTrackRunsTest, FrequencyCurvesKeepTheFirstErrorAndRewriteAllFourColumns)
{
    // T1 and T4 can be read, T2 and T3 fail. T5, inserted below with all four columns filled, is
    // not selected, so the total stays at 4.
    seedTracks({"a", "fail-one", "fail-two", "nan"});
    // Has a spectrum but lacks its mid share: selected all the same.
    exec("UPDATE tracks SET band_spectrum = '[1]', band_low = 1, band_high = 1 WHERE id = 'T1';"
         "INSERT INTO tracks (id, file_path, file_bookmark, band_spectrum, band_low, band_mid, band_high, "
         "created_at, updated_at) VALUES ('T5', '/m/5', CAST('a' AS BLOB), '[2]', 1, 1, 1, 'c', 'u')");
    int cleared = 0;
    const MaintenanceOutcome outcome =
        computeMissingFrequencyCurves(pool(), fakeServices(nullptr, &cleared), kNow, record());
    // Two tracks fail, but the status carries only the error met first, that of T2. The text of
    // fail-two does not appear in it.
    EXPECT_EQ(outcome.status, QStringLiteral("Error (2 ok, 2 failed): cannot decode fail-one"));
    EXPECT_TRUE(outcome.postsReset);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(progress.back(), QStringLiteral("Computing 4 of 4…"));
    // The seeded low and high of 1 are replaced along with the empty mid, so the shares of a row
    // come from a single analysis and not from a mix of old and new.
    EXPECT_EQ(queryText("SELECT band_low || '/' || band_mid || '/' || band_high FROM tracks WHERE id = 'T1'"),
              "0.5/0.3/0.2");
    EXPECT_EQ(queryText("SELECT band_spectrum FROM tracks WHERE id = 'T1'"),
              "[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
    // Shares that are not finite are stored as no value, never as text JSON cannot read.
    EXPECT_EQ(queryInt("SELECT band_mid IS NULL AND band_spectrum IS NULL AND band_low = 0.5 FROM tracks "
                       "WHERE id = 'T4'"),
              1);
    EXPECT_EQ(queryText("SELECT band_spectrum || updated_at FROM tracks WHERE id = 'T5'"), "[2]u");

    // A library where every read succeeds shows the other wording, which has no error text.
    TempLibrary clean;
    clean.exec("INSERT INTO tracks (id, file_path, file_bookmark, created_at, updated_at) VALUES "
               "('A', '/a', CAST('a' AS BLOB), 'c', 'u'), ('B', '/b', CAST('b' AS BLOB), 'c', 'u')");
    EXPECT_EQ(computeMissingFrequencyCurves(clean.pool(), fakeServices(), kNow, {}).status,
              QStringLiteral("2 succeeded, 0 failed."));
}

TEST_F(PerTrackRunsTest, DurationsWriteOnlyTheMissingDuration)
{
    // T4 gets a duration below and drops out, which leaves three. T2 without a bookmark is still
    // selected here, unlike in the waveform run, and counts as failed.
    seedTracks({"a", "", "fail", "b"});
    exec("UPDATE tracks SET duration_seconds = 10 WHERE id = 'T4'");
    MaintenanceServices services = fakeServices();
    // Another writer sets the length and the title of T1 while the run reads its file.
    services.duration = [this](const QByteArray& bookmark, const CancelToken&) -> std::optional<double> {
        if (bookmark == "a") {
            // The row changes between the run's selection and its write, so a write that relied on
            // the earlier selection would replace 99 with 241.5.
            exec("UPDATE tracks SET title = 'Edited', duration_seconds = 99 WHERE id = 'T1'");
            return 241.5;
        }
        return std::nullopt;
    };
    const MaintenanceOutcome outcome = recomputeMissingDurations(pool(), services, kNow, record());
    // T1 counts as updated because its file was read, even though its row was left to the other
    // writer.
    EXPECT_EQ(outcome.status, QStringLiteral("Done – updated 1, failed 2."));
    EXPECT_TRUE(outcome.postsReset);
    EXPECT_EQ(progress, (std::vector<QString>{QStringLiteral("Processing 1 / 3…"), QStringLiteral("Processing 2 / 3…"),
                                              QStringLiteral("Processing 3 / 3…")}));
    // Everything in the row comes from the other writer. Its updated_at is still 'u', which shows
    // that the run did not even touch the timestamp.
    EXPECT_EQ(queryText("SELECT title || ' ' || duration_seconds || ' ' || updated_at FROM tracks WHERE id = 'T1'"),
              "Edited 99.0 u");

    TempLibrary plain;
    plain.exec("INSERT INTO tracks (id, file_path, title, file_bookmark, created_at, updated_at) VALUES "
               "('A', '/a', 'Kept', CAST('a' AS BLOB), 'c', 'u')");
    EXPECT_EQ(recomputeMissingDurations(plain.pool(), fakeServices(), kNow, {}).status,
              QStringLiteral("Done – updated 1, failed 0."));
    EXPECT_EQ(plain.queryText("SELECT title || ' ' || duration_seconds || ' ' || updated_at FROM tracks"),
              "Kept 241.5 " + kNow.toStdString());
}

TEST_F(PerTrackRunsTest, AFailedReadIsShownAsAnError)
{
    // Without the table the selection itself fails. This must not look like an empty library,
    // whose texts say that there is nothing to do.
    exec("DROP TABLE tracks");
    LogCapture log;
    const MaintenanceServices services = fakeServices();
    for (const MaintenanceOutcome& outcome : {computeMissingWaveforms(pool(), services, kNow, {}),
                                              computeMissingFrequencyCurves(pool(), services, kNow, {}),
                                              recomputeMissingDurations(pool(), services, kNow, {})}) {
        EXPECT_EQ(outcome.status, QStringLiteral("Error loading tracks – see the log for details."));
        EXPECT_FALSE(outcome.postsReset);
    }
    // All three runs fail to load, but only two of them write this line to the analysis category.
    EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("failed to load tracks")).size(), 2);
}

TEST_F(PerTrackRunsTest, AFailingWriteKeepsTheRowsWrittenBefore)
{
    seedTracks({"a", "b", "c"});
    // The third track's write fails; the first two stay written.
    ASSERT_TRUE(pool().write([](SQLite::Database& db) {
        // The trigger fires on an update of T3 whichever column it sets, so it stops all three
        // runs at the same track. Each run selects by its own empty column, so the rows written by
        // one do not shorten the work of the next.
        db.exec("CREATE TEMP TRIGGER fail_third BEFORE UPDATE ON tracks WHEN old.id = 'T3' "
                "BEGIN SELECT RAISE(ABORT, 'held'); END");
    }));
    const MaintenanceServices services = fakeServices();
    EXPECT_EQ(computeMissingWaveforms(pool(), services, kNow, {}).status,
              QStringLiteral("Computed 2, failed 1. See the log for details."));
    // Each track is written on its own here, unlike in the mix-type run, where one failing row
    // undoes them all. A long run therefore keeps what it had finished.
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE waveform_peaks IS NOT NULL"), 2);
    // Only the beginning is compared, because the rest is the error text from the database.
    EXPECT_TRUE(computeMissingFrequencyCurves(pool(), services, kNow, {}).status.startsWith(QStringLiteral("Error (2 ok, 1 failed): ")));
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE band_spectrum IS NOT NULL"), 2);
    EXPECT_EQ(recomputeMissingDurations(pool(), services, kNow, {}).status, QStringLiteral("Done – updated 2, failed 1."));
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE duration_seconds IS NOT NULL"), 2);
}

TEST_F(PerTrackRunsTest, ACancelledRunStopsAfterTheTrackInWork)
{
    seedTracks({"a", "b", "c"});
    const CancelToken cancel;
    MaintenanceServices services = fakeServices();
    // Copies of a token share their state: the lambda cancels its own copy and the run sees it
    // through the one it was given. The cancellation comes during the first read, whose peaks are
    // still stored, and the other two tracks are not started.
    services.waveformPeaks = [cancel](const QByteArray&, const CancelToken&) -> Result<QByteArray> {
        cancel.cancel();
        return QByteArray(1000, 'x');
    };
    computeMissingWaveforms(pool(), services, kNow, {}, cancel);
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE waveform_peaks IS NOT NULL"), 1);
}

// --- The runner ---

class MaintenanceRunnerTest : public MaintenanceRunsTest {
protected:
    // Starts without permits, so a run that enters the pool link while holdPool is set blocks
    // until the test releases one.
    std::counting_semaphore<8> gate{0};
    // Set by the test and read on the runs' threads, hence atomic.
    std::atomic<bool> holdPool{false};
    int resets = 0;

    // Runs held at the pool right now.
    int waitingForPool() const { return m_waiting; }
    // Lets a test wait until a run has really arrived at the gate instead of guessing with a
    // delay.
    std::atomic<int> m_waiting{0};

    // Builds the runner's links around the given pool; a null pool plays the part of a library
    // that is not open. The lambdas use the fixture and the gate, so a runner must be gone before
    // the fixture is.
    MaintenanceRunner::Links links(std::shared_ptr<storage::DatabasePool> shared)
    {
        MaintenanceRunner::Links l;
        l.pool = [this, shared] {
            // The flag is looked at only on entry. Clearing it lets later calls through, but a run
            // already waiting still needs a permit.
            if (holdPool) {
                ++m_waiting;
                gate.acquire();
                --m_waiting;
            }
            return shared;
        };
        l.services = fakeServices();
        l.postResetLibrary = [this] { ++resets; };
        l.now = [] { return kNow; };
        return l;
    }
};

TEST_F(MaintenanceRunnerTest, KeepsEachRunsStateUntilItEnds)
{
    seed();
    MaintenanceRunner runner(links(library.sharedPool()));
    QSignalSpy changed(&runner, &MaintenanceRunner::stateChanged);
    // Must be set before the first start, otherwise a quick run could end before its running state
    // is checked.
    holdPool = true;
    ASSERT_TRUE(runner.start(MaintenanceRun::MixTypes));
    EXPECT_TRUE(runner.state(MaintenanceRun::MixTypes).running);
    EXPECT_EQ(runner.state(MaintenanceRun::MixTypes).status, QStringLiteral("Applying…"));
    // A second start of the same kind is refused while the first is in work, whereas another kind
    // is accepted.
    EXPECT_FALSE(runner.start(MaintenanceRun::MixTypes));
    ASSERT_TRUE(runner.start(MaintenanceRun::Durations));
    EXPECT_EQ(runner.state(MaintenanceRun::Durations).status, QStringLiteral("Scanning library…"));
    EXPECT_FALSE(runner.state(MaintenanceRun::Waveforms).running);
    // The flag is cleared first so that further pool calls pass freely, then one permit is handed
    // out for each of the two runs.
    holdPool = false;
    gate.release(2);
    // The two run side by side and may end in either order.
    QTRY_VERIFY(!runner.state(MaintenanceRun::Durations).running);
    QTRY_VERIFY(!runner.state(MaintenanceRun::MixTypes).running);
    EXPECT_EQ(runner.state(MaintenanceRun::MixTypes).status, QStringLiteral("Done – mix types applied to 2 tracks."));
    // Neither live track has a bookmark, so both count as failed. The run still ends with "Done"
    // and still asks for a reset, which is why two resets are expected.
    EXPECT_EQ(runner.state(MaintenanceRun::Durations).status, QStringLiteral("Done – updated 0, failed 2."));
    EXPECT_EQ(resets, 2);
    // At least a start and an end for each of the two runs. Progress texts may add more, so the
    // exact number is left open.
    EXPECT_GE(changed.size(), 4);
}

TEST_F(MaintenanceRunnerTest, DifferentKindsRunSideBySide)
{
    seed();
    MaintenanceRunner runner(links(library.sharedPool()));
    // The mix-type run holds in its read of the pool; the others must not wait behind it.
    holdPool = true;
    ASSERT_TRUE(runner.start(MaintenanceRun::MixTypes));
    // Whatever fails below, the held run is let go before the runner waits for it.
    struct Release {
        // Declared after the runner and so destroyed before it, which frees the held run in time
        // for the runner's destructor. When the test gets to its own release as well, the second
        // permit simply stays unused.
        std::counting_semaphore<8>& gate;
        ~Release() { gate.release(); }
    } release{gate};
    // The flag may be cleared only once the run is at the gate. Cleared earlier, the run could
    // slip through and nothing would be held.
    QTRY_COMPARE(waitingForPool(), 1);
    holdPool = false;
    for (const MaintenanceRun run : {MaintenanceRun::Durations, MaintenanceRun::LabelGenres}) {
        ASSERT_TRUE(runner.start(run));
        // Each run has to finish while the mix-type run is still blocked. If they shared one
        // thread, this would time out.
        QTRY_VERIFY_WITH_TIMEOUT(!runner.state(run).running, 5000);
    }
    EXPECT_EQ(runner.state(MaintenanceRun::Durations).status, QStringLiteral("Done – updated 0, failed 2."));
    EXPECT_EQ(runner.state(MaintenanceRun::LabelGenres).status, QStringLiteral("Done – label genres synced."));
    EXPECT_TRUE(runner.state(MaintenanceRun::MixTypes).running);
    EXPECT_FALSE(runner.start(MaintenanceRun::MixTypes));
    gate.release();
    QTRY_VERIFY(!runner.state(MaintenanceRun::MixTypes).running);
    holdPool = false;
    EXPECT_EQ(runner.state(MaintenanceRun::MixTypes).status, QStringLiteral("Done – mix types applied to 2 tracks."));
}

TEST_F(MaintenanceRunnerTest, WithoutALibraryARunEndsWithItsErrorText)
{
    // With a null pool each run ends with the same text it shows for a failed database, and no
    // reset is posted.
    MaintenanceRunner runner(links(nullptr));
    runner.start(MaintenanceRun::Waveforms);
    runner.start(MaintenanceRun::LabelGenres);
    // The two run on threads of their own and may end in either order.
    QTRY_VERIFY(!runner.state(MaintenanceRun::Waveforms).running);
    QTRY_VERIFY(!runner.state(MaintenanceRun::LabelGenres).running);
    EXPECT_EQ(runner.state(MaintenanceRun::Waveforms).status,
              QStringLiteral("Error loading tracks – see the log for details."));
    EXPECT_EQ(runner.state(MaintenanceRun::LabelGenres).status, QStringLiteral("Error – see the log for details."));
    EXPECT_EQ(resets, 0);
}

TEST_F(MaintenanceRunnerTest, ShuttingDownCancelsTheRunInWork)
{
    exec("INSERT INTO tracks (id, file_path, file_bookmark, created_at, updated_at) VALUES "
         "('A', '/a', CAST('a' AS BLOB), 'c', 'u'), ('B', '/b', CAST('b' AS BLOB), 'c', 'u')");
    MaintenanceRunner::Links l = links(library.sharedPool());
    // Signals that the read has begun, so the shutdown is sure to meet a run in the middle of a
    // track and not one that has yet to start.
    std::binary_semaphore entered{0};
    // The read waits for the shutdown's cancellation, as the real readers do.
    l.services.waveformPeaks = [&entered](const QByteArray&, const CancelToken& cancel) -> Result<QByteArray> {
        entered.release();
        // Only the token ends this loop, so the read returns solely because shutDown cancelled it.
        while (!cancel.isCancelled()) {
            QThread::msleep(5);
        }
        return fail(cancellationError());
    };
    // Held by pointer so that the runner can be destroyed at a chosen point, before the database
    // is checked.
    auto runner = std::make_unique<MaintenanceRunner>(std::move(l));
    runner->start(MaintenanceRun::Waveforms);
    entered.acquire();
    runner->shutDown();
    // After the shutdown no run can be started, not even of a kind that was idle.
    EXPECT_FALSE(runner->start(MaintenanceRun::MixTypes));
    // The destructor waits for the run's thread, so no write can still arrive when the rows are
    // counted.
    runner.reset();
    // The cancelled track got no peaks and the second was not computed either, so both are still
    // empty.
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE waveform_peaks IS NULL"), 2);
}

}  // namespace
}  // namespace quelto::settings
