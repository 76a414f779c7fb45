// A repair run killed halfway (a crash, a forced quit) must leave the library as it was before
// the run, or with whole tracks written, and leave no staging copy past the next start.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "import/staging.h"
#include "settings/maintenance_runs.h"
#include "storage/database_manager.h"
#include "support/child_test.h"
#include "support/storage_fixture.h"

namespace quelto::settings {
namespace {

// The three variables hand the library folder, the kind of run and the staging root from
// killMidRun to the child process. The child skips when the library variable is unset or empty, so
// an ordinary pass over the test binary does no run there.
constexpr auto kLibraryVariable = "QUELTO_TEST_MAINTENANCE_KILL_LIBRARY";
constexpr auto kRunVariable = "QUELTO_TEST_MAINTENANCE_KILL_RUN";
constexpr auto kStagingVariable = "QUELTO_TEST_MAINTENANCE_KILL_STAGING";
// The parent waits for this text in the child's output before it kills. It is printed only at a
// hold point, so seeing it means the run is in the middle of its work.
constexpr auto kHeldMarker = "MAINTENANCE RUN HELD";
const QString kNow = QStringLiteral("2026-12-14T01:00:00Z");

void sayHeldAndWait()
{
    std::fputs(kHeldMarker, stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered, so without the flush the marker could stay inside the held
    // process and the parent would wait in vain.
    std::fflush(stdout);
    // pause() returns after a handled signal, so the loop puts the process back to sleep.
    for (;;) {
        ::pause();  // until SIGKILL
    }
}

// SQL function called from the trigger below. It blocks inside the running UPDATE, so the kill
// arrives while that statement's transaction is still open.
void holdInStatement(sqlite3_context* context, int, sqlite3_value**)
{
    sayHeldAndWait();
    sqlite3_result_null(context);
}

QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives an empty array, which never equals a 32-byte SHA-256
        // digest. An audio file lost during a run therefore shows up in the comparison.
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Run only as the child of the tests below. "mix": the mix-type run, held inside its write at
// the second track, after the first was updated. "waveform": the waveform run, held while it
// reads its second track's staging copy.
TEST(MaintenanceKillChild, RunsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kLibraryVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of MaintenanceKill";
    }
    storage::DatabaseManager manager(folder);
    ASSERT_TRUE(manager.setup());
    const QString run = qEnvironmentVariable(kRunVariable);
    if (run == QStringLiteral("mix")) {
        // The function and the TEMP trigger belong to one connection, so they must be set up
        // through the pool that the run then writes with. Neither is stored in the library file,
        // so the parent can reopen it without knowing hold_here.
        ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
            db.createFunction("hold_here", 0, false, nullptr, &holdInStatement);
            db.exec("CREATE TEMP TRIGGER hold_mix BEFORE UPDATE ON tracks WHEN old.id = 'T2' "
                    "BEGIN SELECT hold_here(); END");
        }));
        (void)applyMixTypesFromTitles(*manager.pool(), kNow);
    } else {
        const import::StagingCopies copies(qEnvironmentVariable(kStagingVariable));
        MaintenanceServices services;
        int reads = 0;
        services.waveformPeaks = [&](const QByteArray& bookmark, const CancelToken&) -> Result<QByteArray> {
            // The wait sits inside the staging callback, so the second track's copy is on disk
            // when the process dies. The first read returns its 1000 bytes normally and lets T1 be
            // written.
            return copies.withStagingCopy<QByteArray>(QString::fromUtf8(bookmark), [&](const QString&) -> Result<QByteArray> {
                if (++reads == 2) {
                    sayHeldAndWait();
                }
                return QByteArray(1000, 'p');
            });
        };
        (void)computeMissingWaveforms(*manager.pool(), services, kNow, {});
    }
    // Reached only when the run ended without stopping at its hold point.
    ADD_FAILURE() << "the parent did not kill this process";
}

class MaintenanceKill : public storage::StorageTest {
protected:
    // Both folders belong to the parent. The child dies without running destructors, and what it
    // left here can still be inspected.
    QTemporaryDir outside;  // the audio files, outside the library folder
    QTemporaryDir staging;

    // Both rows are seeded so that a finished mix-type run would change them: T1 holds 'Edit' but
    // its title says Extended Mix, and T2 holds 'Remix' but its title names no mix.
    void SetUp() override
    {
        for (const char* name : {"a.wav", "b.wav"}) {
            QFile file(outside.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("RIFF audio ") + name);
        }
        // The fake bookmarks are the audio paths.
        exec("INSERT INTO tracks (id, file_path, title, mix_type, file_bookmark, created_at, updated_at) VALUES "
             "('T1', '/m/1', 'One (Extended Mix)', 'Edit', CAST('" + outside.filePath(QStringLiteral("a.wav")).toStdString()
             + "' AS BLOB), 'c', 'u1'),"
               "('T2', '/m/2', 'Two', 'Remix', CAST('" + outside.filePath(QStringLiteral("b.wav")).toStdString()
             + "' AS BLOB), 'c', 'u2')");
    }

    // Starts the child on the fixture's library and returns once it was killed at its hold point.
    // Killing before the marker appears could hit the child before it wrote anything.
    void killMidRun(const char* run)
    {
        testing_support::ChildTest child(QStringLiteral("MaintenanceKillChild.RunsUntilKilled"),
                                         {{QString::fromLatin1(kLibraryVariable), library.manager().libraryFolder()},
                                          {QString::fromLatin1(kRunVariable), QString::fromLatin1(run)},
                                          {QString::fromLatin1(kStagingVariable), staging.path()}});
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.waitForOutput(kHeldMarker)) << child.output().toStdString();
        child.kill();
    }

    // What a fresh pool on the killed process's file reads.
    std::string reopenedText(const std::string& sql)
    {
        // Opening a new pool makes SQLite recover from whatever the dead process left behind,
        // instead of reading through the fixture's open connections.
        auto reopened = storage::DatabasePool::open(library.manager().databasePath());
        if (!reopened) {
            return "cannot open";
        }
        return (*reopened)
            ->read([&](SQLite::Database& db) {
                SQLite::Statement query(db, sql);
                std::string text;
                while (query.executeStep()) {
                    // Rows are joined with ';' and NULL becomes '-', as in "T1 Edit u1;T2 Remix
                    // u2;". A query without rows gives an empty text, which is what
                    // foreign_key_check returns when it finds no violation.
                    text += (query.isColumnNull(0) ? std::string("-") : query.getColumn(0).getString()) + ";";
                }
                return text;
            })
            .value_or("failed");
    }
};

TEST_F(MaintenanceKill, AMixTypeRunKilledInItsWriteChangesNoRow)
{
    const std::string rows = "SELECT id || ' ' || coalesce(mix_type, '-') || ' ' || updated_at FROM tracks ORDER BY id";
    const std::string expected = reopenedText(rows);
    // Pins the seeded rows first, so the later comparison cannot pass on two equal error texts.
    ASSERT_EQ(expected, "T1 Edit u1;T2 Remix u2;");
    killMidRun("mix");
    EXPECT_EQ(reopenedText("PRAGMA integrity_check"), "ok;");
    EXPECT_EQ(reopenedText("PRAGMA foreign_key_check"), "");
    EXPECT_EQ(reopenedText(rows), expected);
}

TEST_F(MaintenanceKill, AWaveformRunKilledMidTrackKeepsWholeTracksAndItsCopyGoesAtTheNextStart)
{
    // The run works on staging copies, so the audio files themselves must have the same content
    // afterwards.
    const QByteArray audioHashes = hashOf(outside.filePath(QStringLiteral("a.wav"))) + hashOf(outside.filePath(QStringLiteral("b.wav")));
    killMidRun("waveform");
    EXPECT_EQ(reopenedText("PRAGMA integrity_check"), "ok;");
    // The first track was written whole; the one in work not at all.
    EXPECT_EQ(reopenedText("SELECT id || ' ' || coalesce(length(waveform_peaks), '-') || ' ' || updated_at "
                           "FROM tracks ORDER BY id"),
              "T1 1000 " + kNow.toStdString() + ";T2 - u2;");
    const QDir copies(import::StagingCopies::privateFolder(staging.path()));
    const QStringList left = copies.entryList({QStringLiteral("quelto_staging_*")}, QDir::Files);
    // Exactly one copy is left: the first track's went when its read ended, and the second's was
    // still in use at the kill.
    ASSERT_EQ(left.size(), 1);

    import::StagingCopies::removeLeftovers(staging.path());  // what the next start does
    EXPECT_TRUE(copies.entryList({QStringLiteral("quelto_staging_*")}, QDir::Files).isEmpty());
    EXPECT_EQ(hashOf(outside.filePath(QStringLiteral("a.wav"))) + hashOf(outside.filePath(QStringLiteral("b.wav"))), audioHashes);
}

}  // namespace
}  // namespace quelto::settings
