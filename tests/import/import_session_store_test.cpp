/*
 * Checks the store that holds what the import windows show: progress, sheet visibility and the two
 * watch prompts. Values set directly are stored and announced each time, even when nothing
 * changed. Progress published by a run carries the run's number and gets through only while
 * followImportRun() has named that number, so a late word from an older run cannot replace the
 * current one.
 */
#include "import/import_session_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quelto::import {
namespace {

TEST(ImportSessionStore, StartsIdle)
{
    const ImportSessionStore store;
    EXPECT_FALSE(store.importProgress());
    EXPECT_FALSE(store.isShowingImportSheet());
    EXPECT_FALSE(store.watchImportPrompt());
    EXPECT_FALSE(store.watchMissingPrompt());
}

TEST(ImportSessionStore, StartingProgressSaysScanning)
{
    const ImportProgress starting = ImportProgress::starting();
    EXPECT_EQ(starting.currentFileName, QString::fromUtf8("Scanning\u2026"));
    // Everything except the file name keeps its default, so the scanning state has no total yet
    // and is not done.
    ImportProgress expected;
    expected.currentFileName = starting.currentFileName;
    EXPECT_EQ(starting, expected);
}

TEST(ImportSessionStore, EveryAssignmentNotifiesEvenWhenEqual)
{
    ImportSessionStore store;
    QSignalSpy progress(&store, &ImportSessionStore::importProgressChanged);
    QSignalSpy sheet(&store, &ImportSessionStore::showingImportSheetChanged);
    QSignalSpy importPrompt(&store, &ImportSessionStore::watchImportPromptChanged);
    QSignalSpy missingPrompt(&store, &ImportSessionStore::watchMissingPromptChanged);
    store.setImportProgress(ImportProgress::starting());
    store.setImportProgress(ImportProgress::starting());
    // False and, on the next line, no prompt are already the initial values, and each still has to
    // send its signal.
    store.setShowingImportSheet(false);
    store.setWatchImportPrompt(std::nullopt);
    store.setWatchMissingPrompt(
        WatchMissingPrompt{QStringLiteral("m"), {storage::TrackId{QStringLiteral("T1")}}});
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(importPrompt.count(), 1);
    EXPECT_EQ(missingPrompt.count(), 1);
    EXPECT_EQ(store.watchMissingPrompt()->trackIds.front().value, QStringLiteral("T1"));
}

TEST(ImportSessionStore, ShowsOnlyTheRunItFollows)
{
    ImportSessionStore store;
    QSignalSpy changed(&store, &ImportSessionStore::importProgressChanged);
    ImportProgress ofRun1;
    ofRun1.total = 4;
    ImportProgress ofRun2;
    ofRun2.total = 1;

    store.publishImportProgress(1, ofRun1);  // followed by no one yet
    EXPECT_FALSE(store.importProgress());
    store.followImportRun(2, ImportProgress::starting());
    store.publishImportProgress(1, ofRun1);  // an earlier run's late word
    EXPECT_EQ(store.importProgress(), ImportProgress::starting());
    store.publishImportProgress(2, ofRun2);
    EXPECT_EQ(store.importProgress(), ofRun2);
    // One notification from following run 2 and one from its progress. The two dropped
    // publications of run 1 stay silent.
    EXPECT_EQ(changed.count(), 2);

    // Closing the sheet follows no run: even the one it showed is dropped from then on.
    store.setImportProgress(std::nullopt);
    store.publishImportProgress(2, ofRun2);
    EXPECT_FALSE(store.importProgress());
    // 0 means that no run is followed. A publication under number 0 would therefore match by mere
    // equality, which is why the next step tries it.
    EXPECT_EQ(store.followedImportRun(), 0u);
    store.publishImportProgress(0, ofRun2);  // 0 names no run
    EXPECT_FALSE(store.importProgress());
}

// The same paths or tracks in another order make a different prompt, so the lists are compared as
// sequences and not as sets.
TEST(ImportSessionStore, PromptsCompareFieldByFieldInOrder)
{
    const WatchImportPrompt ab{{QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")},
                               QStringLiteral("2 new files")};
    const WatchImportPrompt ba{{QStringLiteral("/b.mp3"), QStringLiteral("/a.mp3")},
                               QStringLiteral("2 new files")};
    EXPECT_EQ(ab, ab);
    EXPECT_NE(ab, ba);
    const storage::TrackId t1{QStringLiteral("T1")}, t2{QStringLiteral("T2")};
    EXPECT_NE((WatchMissingPrompt{QStringLiteral("m"), {t1, t2}}),
              (WatchMissingPrompt{QStringLiteral("m"), {t2, t1}}));
}

}  // namespace
}  // namespace quelto::import
