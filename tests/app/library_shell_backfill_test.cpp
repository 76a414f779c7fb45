/*
 * Sends the waveform backfill through the shell to a real audio file and checks the result in the
 * database. The test calls the command once with nothing attached, then stores a completed track
 * without peaks, attaches the pool, replaces the bulk services and waits for the returned future.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/app_notifications.h"
#include "app/library_shell_models.h"
#include "import/bookmark_resolver.h"
#include "import/import_session_store.h"
#include "support/generated_audio.h"
#include "support/library_fixture.h"

namespace quelto::app {
namespace {

using library::test::LibraryModelTest;

class LibraryShellBackfill : public LibraryModelTest {
protected:
    // Ends the shell while the bus, the session and the base fixture's library and preferences
    // still exist.
    ~LibraryShellBackfill() override { shell.reset(); }

    NotificationBus bus;
    import::ImportSessionStore importSession;
    std::unique_ptr<LibraryShellModels> shell = std::make_unique<LibraryShellModels>(
        bus, importSession, *preferences, reports.hooks(), fake->services(fake));
};

TEST_F(LibraryShellBackfill, TheWaveformCommandRunsTheModelsBackfill)
{
    // With no library attached there is nothing to compute, so the future has to come back already
    // finished.
    QFuture<void> unbound = shell->computeMissingWaveforms();
    EXPECT_TRUE(unbound.isFinished());

    QTemporaryDir audio;
    const QString path = QDir(audio.path()).filePath(QStringLiteral("a.wav"));
    ASSERT_TRUE(QFile::copy(quelto::test::sharedSine(QStringLiteral("bulk_tasks.wav"), 1.0), path));
    const QByteArray bookmark = import::BookmarkResolver().makeBookmark(path).value();
    insertTrack(QStringLiteral("a"), analysis::AnalysisStatus::Completed, [&](storage::Track& t) {
        t.filePath = path;
        t.fileBookmark = bookmark;
    });
    shell->attach(library.sharedPool());
    library::BulkTaskServices services = library::BulkTaskServices::system(import::systemFfmpegLookup());
    services.waveformEndPause = std::chrono::milliseconds(10);
    // Set between attach and the backfill: library() has a model only once a pool is attached.
    shell->library()->setBulkTaskServices(services);

    QFuture<void> backfill = shell->computeMissingWaveforms();
    ASSERT_TRUE(waitUntil([&] { return backfill.isFinished(); }));
    EXPECT_EQ(queryInt("SELECT length(waveform_peaks) FROM tracks WHERE id = 'a'"), 1000);
    EXPECT_FALSE(shell->library()->statusOverride());
}

}  // namespace
}  // namespace quelto::app
