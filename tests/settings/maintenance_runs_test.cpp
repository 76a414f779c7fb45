#include "settings/maintenance_runs.h"

#include <gtest/gtest.h>

#include "support/storage_fixture.h"

namespace quelto::settings {
namespace {

const QString kNow = QStringLiteral("2026-12-14T00:00:00Z");

class MaintenanceRunsTest : public storage::StorageTest {
protected:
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
    EXPECT_EQ(queryText("SELECT genres FROM labels WHERE id = 'L1'"), "Dub, Techno");
    EXPECT_TRUE(syncLabelTempoRangesFromTracks(pool()).postsReset);
    EXPECT_EQ(queryInt("SELECT tempo_low FROM labels WHERE id = 'L1'"), 124);
    EXPECT_EQ(queryInt("SELECT tempo_high FROM labels WHERE id = 'L1'"), 132);
}

TEST_F(MaintenanceRunsTest, AFailingStatementChangesNoRow)
{
    seed();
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
    for (const Case& c : cases) {
        failUpdatesOn(c.table);
        const std::string before = queryText(c.column);
        const MaintenanceOutcome outcome = c.run(pool());
        EXPECT_EQ(outcome.status, QStringLiteral("Error – see the log for details.")) << c.column;
        EXPECT_FALSE(outcome.postsReset);
        EXPECT_EQ(queryText(c.column), before);
        ASSERT_TRUE(pool().write([](SQLite::Database& db) { db.exec("DROP TRIGGER temp.fail_run"); }));
    }
}

}  // namespace
}  // namespace quelto::settings
