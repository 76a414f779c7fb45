/*
 * Runs the library migrations from chosen earlier states and checks the schema, rows, log lines
 * and recorded identifiers they leave. A typical test opens a temporary database at one migration
 * with openAt, puts rows in with seed, calls migrateRest and reads results back through column and
 * applied. All of these share m_pool, so a pool must be opened before any of the others is used.
 * The last tests make a migration fail and check that the database stays at the last completed
 * one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Statement.h>

#include "storage/library_migrations.h"
#include "storage/migration_runner.h"
#include "storage/schema.h"
#include "storage/storage_error.h"
#include "support/storage_fixture.h"

namespace quelto::storage {
namespace {

// Keeps the order of kMigrationIdentifiers, so mid(0, n) on the result gives the first n
// migrations, which the failure tests use as the expected history.
QStringList allIdentifiers()
{
    QStringList out;
    for (const char* identifier : kMigrationIdentifiers) {
        out.append(QString::fromLatin1(identifier));
    }
    return out;
}

// A database file in a temporary folder, migrated step by step as an older build left it.
class MigrationsTest : public testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("library.sqlite")); }

    // Opens the database at the state right after upTo.
    void openAt(const char* upTo) { m_pool = openPoolMigratedTo(path(), QString::fromLatin1(upTo)); }

    // Registers the full list on a new runner each time. What has already run is known from the
    // database, not the runner, so the same call serves an empty file, an older state and a retry
    // after a failure.
    Result<void> migrateRest()
    {
        MigrationRunner runner;
        registerLibraryMigrations(runner);
        return runner.migrate(*m_pool);
    }

    // Seeds rows with foreign keys off, as data an older build could have left.
    void seed(const std::string& sql)
    {
        auto done = m_pool->barrier([&](SQLite::Database& db) {
            db.exec("PRAGMA foreign_keys = OFF");
            db.exec(sql);
            db.exec("PRAGMA foreign_keys = ON");
        });
        ASSERT_TRUE(done) << done.error().message.toStdString();
    }

    // Returns the first column of each row as text, so counts are compared as strings such as "2",
    // and SQL NULL becomes the word "NULL". A failed query marks the test as failed and yields an
    // empty list.
    std::vector<std::string> column(const std::string& sql)
    {
        auto rows = m_pool->read([&](SQLite::Database& db) {
            std::vector<std::string> out;
            SQLite::Statement query(db, sql);
            while (query.executeStep()) {
                out.push_back(query.getColumn(0).isNull() ? "NULL" : query.getColumn(0).getString());
            }
            return out;
        });
        EXPECT_TRUE(rows) << sql;
        return rows.value_or(std::vector<std::string>{});
    }

    QStringList applied()
    {
        auto ids = MigrationRunner::appliedIdentifiers(*m_pool);
        EXPECT_TRUE(ids);
        return ids.value_or(QStringList{});
    }

    std::string schema()
    {
        return m_pool->read([](SQLite::Database& db) { return describeSchema(db); }).value_or("");
    }

    // Describes a separate library with its own pool, so the reference schema does not depend on
    // the file under test.
    static std::string freshSchema()
    {
        TempLibrary library;
        return library.pool().read([](SQLite::Database& db) { return describeSchema(db); }).value_or("");
    }

    // Declared before the pool so that it is destroyed after it: the fixture lets go of the
    // database before the folder is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<DatabasePool> m_pool;
};

// Ties the registered migrations to the identifier list, order included. The other tests take
// their expected history from that list, so a migration added in only one of the two places fails
// here.
TEST_F(MigrationsTest, RegisterMatchesTheIdentifiersInOrder)
{
    MigrationRunner runner;
    registerLibraryMigrations(runner);
    QStringList registered;
    for (const auto& migration : runner.migrations()) {
        registered.append(migration.identifier);
    }
    EXPECT_EQ(registered, allIdentifiers());
}

TEST_F(MigrationsTest, EmptyDatabaseRecordsAllMigrationsInOrderAndLogsTheirLines)
{
    LogCapture log;
    m_pool = *DatabasePool::open(path());
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(applied(), allIdentifiers());

    const QStringList lines = log.messages(QStringLiteral("database"));
    // The backfill reports its count even when there are no tracks to fill.
    EXPECT_TRUE(lines.contains(QStringLiteral("v29_remixers: backfilled 0 rows")));
    EXPECT_TRUE(lines.contains(QStringLiteral("v24_submissions_foreign_keys: done")));
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.startsWith(QStringLiteral("v24_submissions_foreign_keys: dropping")));
        EXPECT_NE(line, QStringLiteral("v30_track_links: done"));
        EXPECT_NE(line, QStringLiteral("v31_watched_folders: done"));
        // The colon makes the whole identifier match, so one that is merely the beginning of a
        // longer one raises no false alarm.
        for (const QString& quiet : allIdentifiers().mid(0, 16)) {
            EXPECT_FALSE(line.startsWith(quiet + QLatin1Char(':'))) << "migrations 1 to 16 log nothing";
        }
    }
}

// A separate class, because TEST_P needs a parameterised fixture while the TEST_F cases on
// MigrationsTest must run without a parameter.
class MigrationsFromEarlierState : public MigrationsTest,
                                   public testing::WithParamInterface<const char*> {};

// Wherever the upgrade starts, it must end with the schema of a newly made library. A difference
// means that some migration depends on the path taken to reach it.
TEST_P(MigrationsFromEarlierState, ReachTheSameSchema)
{
    openAt(GetParam());
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(applied(), allIdentifiers());
    EXPECT_EQ(schema(), freshSchema());
}

// The lambda uses the parameter itself as the test name suffix, for example
// ReachTheSameSchema/v1_initial. GoogleTest requires these names to be unique and made of letters,
// digits and underscores, so a new starting point must fit that.
INSTANTIATE_TEST_SUITE_P(StoppedAt, MigrationsFromEarlierState,
                         testing::Values("v1_initial", "v10_freq_deviation", "v14_drop_dead_schema",
                                         "v20_label_curve_fk", "v23_submissions_accepted_released",
                                         "v28_label_auto_created", "v31_watched_folders"),
                         [](const auto& param) { return std::string(param.param); });

TEST_F(MigrationsTest, PurgeRemovesSoftDeletedTracksWithEverythingThatNamesThem)
{
    openAt("v10_freq_deviation");
    // DEAD and LIVE get matching tags, playlist entries and submissions, so only the deletion mark
    // separates them. Inserts without a column list depend on the column order at
    // v10_freq_deviation, so moving the starting point may require changing them.
    seed("INSERT INTO tracks (id, file_path, created_at, updated_at, deleted_at) VALUES ('DEAD', '/d', 'c', 'u', 'x');"
         "INSERT INTO tracks (id, file_path, created_at, updated_at) VALUES ('LIVE', '/l', 'c', 'u');"
         "INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', 'c'), ('G2', 'techno', 'c');"
         "INSERT INTO track_tags VALUES ('DEAD', 'G1'), ('DEAD', 'G2'), ('LIVE', 'G1'), ('LIVE', 'G2');"
         "INSERT INTO playlists (id, name, kind, created_at, updated_at) VALUES ('P', 'p', 'manual', 'c', 'u');"
         "INSERT INTO playlist_tracks VALUES ('P', 'DEAD', 0, 'a'), ('P', 'LIVE', 1, 'a');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L', 'Label', 'c', 'u');"
         "INSERT INTO submissions (id, track_id, label_id, created_at, updated_at) VALUES ('S1', 'DEAD', 'L', 'c', 'u'), ('S2', 'LIVE', 'L', 'c', 'u');"
         "INSERT INTO analysis_queue (id, track_id, created_at) VALUES ('Q1', 'DEAD', 'c')");
    ASSERT_TRUE(migrateRest());

    EXPECT_EQ(column("SELECT id FROM tracks"), std::vector<std::string>{"LIVE"});
    EXPECT_EQ(column("SELECT track_id FROM track_tags GROUP BY track_id"), std::vector<std::string>{"LIVE"});
    // Four links were seeded and LIVE's two must remain. Both tags survive as well, though DEAD
    // used them, because the purge removes links and not the tags they point to.
    EXPECT_EQ(column("SELECT COUNT(*) FROM track_tags"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT track_id FROM playlist_tracks"), std::vector<std::string>{"LIVE"});
    EXPECT_EQ(column("SELECT id FROM submissions"), std::vector<std::string>{"S2"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM tags"), std::vector<std::string>{"2"});
}

TEST_F(MigrationsTest, DropSubGenresOnlyWhenPresent)
{
    openAt("v14_drop_dead_schema");
    // Removes the column in advance. SQLite rejects DROP COLUMN for a column that does not exist,
    // so the remaining migrations succeed only if the drop is conditional.
    seed("ALTER TABLE labels DROP COLUMN sub_genres");
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(applied(), allIdentifiers());
}

TEST_F(MigrationsTest, StateAfterSixteenStillHasTheOldLabelColumns)
{
    openAt("v16_store_id");
    const auto labels = column("SELECT name FROM pragma_table_info('labels')");
    for (const char* name : {"contact_email", "demo_submission", "label_size"}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << name;
    }
    // Pins the exact number of track columns at this step, so changing an earlier migration that
    // adds or drops one shows up here.
    EXPECT_EQ(column("SELECT COUNT(*) FROM pragma_table_info('tracks')"), std::vector<std::string>{"43"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM pragma_table_info('playlists') WHERE name = 'rule_json'"),
              std::vector<std::string>{"0"});
}

TEST_F(MigrationsTest, SubmissionsRebuildDropsOrphansAndKeepsTheRest)
{
    LogCapture log;
    openAt("v23_submissions_accepted_released");
    // KEEP fills every optional column. SOFT is itself soft-deleted and points to a soft-deleted
    // track, but that track row still exists, so it is no orphan. NOTRACK names the absent T9 and
    // NOLABEL the absent L9, one row for each kind of orphan.
    seed("INSERT INTO tracks (id, file_path, created_at, updated_at, deleted_at) VALUES ('T1', '/1', 'c', 'u', NULL), ('T2', '/2', 'c', 'u', 'gone');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L1', 'One', 'c', 'u');"
         "INSERT INTO submissions (id, track_id, label_id, status, submitted_at, response_at, response_text, notes, accepted_at, release_date, created_at, updated_at, deleted_at) VALUES "
         "('KEEP', 'T1', 'L1', 'accepted', 's', 'r', 'txt', 'n', 'acc', 'rel', 'c', 'u', NULL),"
         "('SOFT', 'T2', 'L1', 'draft', NULL, NULL, NULL, NULL, NULL, NULL, 'c', 'u', 'd'),"
         "('NOTRACK', 'T9', 'L1', 'draft', NULL, NULL, NULL, NULL, NULL, NULL, 'c', 'u', NULL),"
         "('NOLABEL', 'T1', 'L9', 'draft', NULL, NULL, NULL, NULL, NULL, NULL, 'c', 'u', NULL)");
    ASSERT_TRUE(migrateRest());

    EXPECT_EQ(column("SELECT id FROM submissions ORDER BY id"), (std::vector<std::string>{"KEEP", "SOFT"}));
    // In SQLite, || gives NULL if any part is NULL, so one value lost in the rebuild turns the
    // whole result into "NULL". The seeded values all differ, so two swapped columns would also
    // change the joined text.
    EXPECT_EQ(column("SELECT track_id || label_id || status || submitted_at || response_at || response_text || "
                     "notes || accepted_at || release_date || created_at || updated_at FROM submissions WHERE id = 'KEEP'"),
              std::vector<std::string>{"T1L1acceptedsrtxtnaccrelcu"});
    // The two counts are separate: the first 1 is NOTRACK and the second is NOLABEL. The line must
    // appear word for word and at the default level.
    const QString orphanLine = QStringLiteral(
        "v24_submissions_foreign_keys: dropping 1 submissions with missing track + 1 with missing "
        "label before FK enforcement");
    EXPECT_TRUE(log.messages(QStringLiteral("database")).contains(orphanLine));
    EXPECT_EQ(log.levelOf(QStringLiteral("database"), orphanLine), QStringLiteral("default"));
}

TEST_F(MigrationsTest, AutoCreatedMarksOnlyBareUnreferencedLabels)
{
    openAt("v27_submission_link");
    // Each label tests one condition. RATED has user data, NAMED matches T1's label once spaces
    // and case are ignored, and SUBMITTED is referenced even though its submission is
    // soft-deleted. BLANKNOTES holds only spaces, which count as empty, while the tab in TABURL
    // does not. The only track naming DEADTRACK's label is soft-deleted, so it does not count as a
    // reference, and GONE is itself deleted.
    seed("INSERT INTO tracks (id, file_path, label, created_at, updated_at) VALUES ('T1', '/1', '  named label ', 'c', 'u');"
         "INSERT INTO tracks (id, file_path, label, created_at, updated_at, deleted_at) VALUES ('T2', '/2', 'Dead Track Label', 'c', 'u', 'x');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('BARE', 'Bare', 'c', 'u');"
         "INSERT INTO labels (id, name, rating, created_at, updated_at) VALUES ('RATED', 'Rated', 3, 'c', 'u');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('NAMED', 'Named Label', 'c', 'u');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('SUBMITTED', 'Submitted', 'c', 'u');"
         "INSERT INTO submissions (id, track_id, label_id, created_at, updated_at, deleted_at) VALUES ('S', 'T1', 'SUBMITTED', 'c', 'u', 'd');"
         "INSERT INTO labels (id, name, notes, created_at, updated_at) VALUES ('BLANKNOTES', 'Blank Notes', '   ', 'c', 'u');"
         "INSERT INTO labels (id, name, website_url, created_at, updated_at) VALUES ('TABURL', 'Tab Url', char(9), 'c', 'u');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('DEADTRACK', 'Dead Track Label', 'c', 'u');"
         "INSERT INTO labels (id, name, created_at, updated_at, deleted_at) VALUES ('GONE', 'Gone', 'c', 'u', 'x')");
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(column("SELECT id FROM labels WHERE auto_created = 1 ORDER BY id"),
              (std::vector<std::string>{"BARE", "BLANKNOTES", "DEADTRACK"}));
}

TEST_F(MigrationsTest, RemixersComeFromTheLastParenthesisedPartOfLiveTitles)
{
    LogCapture log;
    openAt("v28_label_auto_created");
    // Only the last parenthesised part counts, so TWO skips "feat. X" and reads "A & a Remix",
    // where the two names differ only in case and collapse to "A". "Extended Mix" names nobody,
    // and EMPTY holds only spaces. In UNOPENED the closing bracket comes before the opening one,
    // so there is no pair to read.
    seed("INSERT INTO tracks (id, file_path, title, created_at, updated_at, deleted_at) VALUES "
         "('EXT', '/1', 'Song (Extended Mix)', 'c', 'u', NULL),"
         "('PLAIN', '/2', 'Song', 'c', 'u', NULL),"
         "('REMIX', '/3', 'Song (Jane Roe Remix)', 'c', 'u', NULL),"
         "('NOTITLE', '/4', NULL, 'c', 'u', NULL),"
         "('DELETED', '/5', 'Song (Other Remix)', 'c', 'u', 'x'),"
         "('TWO', '/6', 'Song (feat. X) (A & a Remix)', 'c', 'u', NULL),"
         "('EMPTY', '/7', 'Song (  )', 'c', 'u', NULL),"
         "('UNOPENED', '/8', ') Song (B Remix', 'c', 'u', NULL)");
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(column("SELECT id || '=' || remixers FROM tracks WHERE remixers IS NOT NULL ORDER BY id"),
              (std::vector<std::string>{"REMIX=Jane Roe", "TWO=A"}));
    // The count covers rows that received a value, here REMIX and TWO, not the rows examined.
    EXPECT_TRUE(log.messages(QStringLiteral("database")).contains(QStringLiteral("v29_remixers: backfilled 2 rows")));
}

TEST_F(MigrationsTest, FreshImportMarkersFollowTheTracksWrittenAfterTheMigration)
{
    openAt("v32_drop_unused_track_indexes");
    // An unfinished row of an older build may be an old track queued again: never marked.
    seed("INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at) VALUES "
         "('OLD', '/old', 'pending', 'c', 'u')");
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(column("SELECT COUNT(*) FROM fresh_imports"), (std::vector<std::string>{"0"}));

    // Unlike seed, this leaves foreign keys as they are. The assertion returns from the lambda
    // only, so a failed write is reported but the test carries on.
    auto write = [this](const std::string& sql) {
        ASSERT_TRUE(m_pool->write([&](SQLite::Database& db) { db.exec(sql); })) << sql;
    };
    write("INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at) VALUES "
          "('NEW', '/new', 'pending', 'c', 'u'), ('RUN', '/run', 'running', 'c', 'u'), "
          "('DONE', '/done', 'completed', 'c', 'u'), ('TRIED', '/tried', 'pending', 'c', 'u'), "
          "('BIN', '/bin', 'pending', 'c', 'u'), ('GONE', '/gone', 'pending', 'c', 'u')");
    write("INSERT INTO tracks (id, file_path, analysis_status, analysis_attempts, created_at, "
          "updated_at) VALUES ('COUNTED', '/counted', 'pending', 1, 'c', 'u')");
    // Five of the seven new rows are marked. DONE is left out because it arrives completed, and
    // COUNTED because it is pending but already has one attempt.
    EXPECT_EQ(column("SELECT track_id FROM fresh_imports ORDER BY track_id"),
              (std::vector<std::string>{"BIN", "GONE", "NEW", "RUN", "TRIED"}));

    // Running and back to pending keeps it fresh; a finished status or the bin ends it for good.
    write("UPDATE tracks SET analysis_status = 'running' WHERE id = 'NEW'");
    write("UPDATE tracks SET analysis_status = 'pending' WHERE id = 'NEW'");
    write("UPDATE tracks SET analysis_status = 'failed' WHERE id = 'TRIED'");
    write("UPDATE tracks SET analysis_status = 'pending' WHERE id = 'TRIED'");
    write("UPDATE tracks SET deleted_at = 'x' WHERE id = 'BIN'");
    write("UPDATE tracks SET deleted_at = NULL WHERE id = 'BIN'");
    write("DELETE FROM tracks WHERE id = 'GONE'");
    // NEW went to running and back and keeps its marker; RUN was not touched. TRIED returned to
    // pending after failing and BIN was restored, yet neither is marked again, so the marker
    // follows the row's history and not its present status. GONE's marker went with its track.
    EXPECT_EQ(column("SELECT track_id FROM fresh_imports ORDER BY track_id"),
              (std::vector<std::string>{"NEW", "RUN"}));
}

TEST_F(MigrationsTest, UnknownIdentifiersAreIgnoredAndKept)
{
    openAt("v5_analysis_attempts");
    seed("INSERT INTO grdb_migrations (identifier) VALUES ('v99_from_a_newer_build')");
    ASSERT_TRUE(migrateRest());
    const QStringList ids = applied();
    EXPECT_TRUE(ids.contains(QStringLiteral("v99_from_a_newer_build")));
    // The extra one is the unknown identifier: it neither stops the run nor gets removed, and each
    // known migration is still recorded.
    EXPECT_EQ(ids.size(), qsizetype(kMigrationIdentifiers.size()) + 1);
}

TEST_F(MigrationsTest, FailedMigrationRollsBackWholeAndResumesLater)
{
    openAt("v17_composite_indexes");
    // Occupies a table name that the eighteenth migration wants to create, which forces it to fail
    // at a known point.
    seed("CREATE TABLE custom_reference_curves (id TEXT)");

    auto failed = migrateRest();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, kSqliteDomain);
    // 1 is SQLITE_ERROR, the general code SQLite returns when a table to be created already
    // exists.
    EXPECT_EQ(primarySqliteCode(failed.error()), 1);
    // The seventeen earlier migrations stay recorded and the failed one is not. The missing index
    // shows that none of its work was left behind either.
    EXPECT_EQ(applied(), allIdentifiers().mid(0, 17));
    EXPECT_EQ(column("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_custom_curves_name'"),
              std::vector<std::string>{"0"});

    // With the obstacle gone, the same call continues from the eighteenth migration. This works
    // only because the failed attempt recorded nothing.
    seed("DROP TABLE custom_reference_curves");
    ASSERT_TRUE(migrateRest());
    EXPECT_EQ(applied(), allIdentifiers());
}

TEST_F(MigrationsTest, ForeignKeyViolationFailsTheNextMigration)
{
    openAt("v27_submission_link");
    // The link names a tag that does not exist, which seed permits because enforcement is off
    // during the insert. The violation is therefore in the data before the next migration begins.
    seed("INSERT INTO tracks (id, file_path, created_at, updated_at) VALUES ('T1', '/1', 'c', 'u');"
         "INSERT INTO track_tags VALUES ('T1', 'NO-SUCH-TAG')");

    auto failed = migrateRest();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, kSqliteForeignKey);
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("track_tags")));
    // The twenty-eighth migration adds auto_created to labels, yet a bad row in track_tags stops
    // it. The check is thus not limited to the table being changed, and the new column is rolled
    // back with the rest.
    EXPECT_EQ(applied(), allIdentifiers().mid(0, 27));
    EXPECT_EQ(column("SELECT COUNT(*) FROM pragma_table_info('labels') WHERE name = 'auto_created'"),
              std::vector<std::string>{"0"});
    // Foreign keys are on again after the failure.
    auto enforced = m_pool->write([](SQLite::Database& db) {
        // T1 exists, so the missing tag is what must make this insert fail. If it succeeded, the
        // failed migration would have left enforcement switched off.
        db.exec("INSERT INTO track_tags VALUES ('T1', 'ANOTHER-MISSING-TAG')");
    });
    EXPECT_FALSE(enforced);
}

}  // namespace
}  // namespace quelto::storage
