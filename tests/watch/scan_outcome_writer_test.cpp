#include "watch/scan_outcome_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;
using test::tid;

using test::TrackRow;

constexpr const char* kOld = "2026-01-01T00:00:00Z";

class ScanOutcomeWriterTest : public storage::StorageTest {
protected:
    ScanOutcomeWriter writer()
    {
        return ScanOutcomeWriter(library.sharedPool(), m_environment, test::mountTable());
    }
    void insert(const TrackRow& row) { exec(test::insertTrackSql(row)); }
    // "status|attempts|reason|failed_at|updated_at" of a track.
    std::string state(const char* id)
    {
        return queryText(
            std::string(
                "SELECT analysis_status || '|' || analysis_attempts || '|' || "
                "IFNULL(analysis_failure_reason, '-') || '|' || IFNULL(analysis_failed_at, '-') "
                "|| '|' || updated_at FROM tracks WHERE id = '") +
            id + "'");
    }
    std::string column(const char* id, const char* name)
    {
        return queryText(std::string("SELECT IFNULL(") + name + ", '-') FROM tracks WHERE id = '" +
                         id + "'");
    }
    QString file(const char* relative, int variant = 0)
    {
        return test::writeFileAt(m_disk.filePath(q(relative)), test::wavBytes(variant));
    }
    void refuseTrackUpdates()
    {
        exec(
            "CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'refused by "
            "test'); END");
    }

    QTemporaryDir m_disk;
    WatchEnvironment m_environment = test::testEnvironment();
};

TEST_F(ScanOutcomeWriterTest, FoundAgain)
{
    insert({q("bare"), q("/m/1.wav"), 1, q("unreachable"), {}, false, false, 3});
    insert({q("peaks"), q("/m/2.wav"), 1, q("unreachable"), {}, false, true, 3});
    insert({q("fine"), q("/m/3.wav"), 1, q("completed"), {}, false, false, 2});
    insert({q("removed"), q("/m/4.wav"), 1, q("unreachable"), {}, true, false, 3});
    for (const char* id : {"bare", "peaks", "fine", "removed"}) {
        writer().markFoundAgain(tid(id));
    }
    const std::string now = test::kNowText.toStdString();
    EXPECT_EQ(state("bare"), "pending|0|-|-|" + now);
    EXPECT_EQ(state("peaks"), "completed|3|-|-|" + now);
    EXPECT_EQ(state("fine"), std::string("completed|2|-|-|") + kOld);
    EXPECT_EQ(state("removed"), std::string("unreachable|3|old reason|-|") + kOld);
}

TEST_F(ScanOutcomeWriterTest, SizeChange)
{
    insert({q("t"), q("/m/1.wav"), std::nullopt, q("failed")});
    writer().recordSizeChange(tid("t"), 1234);
    EXPECT_EQ(column("t", "file_size"), "1234");
    EXPECT_EQ(state("t"), "failed|0|-|-|" + test::kNowText.toStdString());
}

TEST_F(ScanOutcomeWriterTest, ReanalyzeRequeuesWithProbedDuration)
{
    const QString path = file("a.wav");
    insert({q("t"), path, 10, q("failed"), q("hash"), false, true, 4});
    exec(
        "UPDATE tracks SET duration_seconds = 99, analysis_failure_reason = 'x', "
        "analysis_failed_at = 'y'");
    m_environment.probe = [](const QString&) { return import::ProbeOutcome::audio(200.5); };
    EXPECT_TRUE(writer().reanalyzeTrack(tid("t"), path, 1600));
    EXPECT_EQ(state("t"), "pending|0|-|-|" + test::kNowText.toStdString());
    EXPECT_EQ(column("t", "file_size"), "1600");
    EXPECT_EQ(column("t", "duration_seconds"), "200.5");
    EXPECT_EQ(column("t", "file_hash"), "hash");
    EXPECT_NE(column("t", "waveform_peaks"), "-");  // kept until the new analysis replaces it
    EXPECT_NE(column("t", "file_bookmark"), "-");
}

TEST_F(ScanOutcomeWriterTest, ReanalyzeKeepsTheDurationWhenTheProbeFindsNone)
{
    for (const import::ProbeOutcome& probe :
         {import::ProbeOutcome::notAudio(), import::ProbeOutcome::timedOut(),
          import::ProbeOutcome::audio(std::nullopt)}) {
        SCOPED_TRACE(static_cast<int>(probe.kind));
        exec("DELETE FROM tracks");
        insert({q("t"), q("/m/gone.wav"), 10, q("completed"), {}, false, false, 2});
        exec("UPDATE tracks SET duration_seconds = 99");
        m_environment.probe = [probe](const QString&) { return probe; };
        EXPECT_TRUE(writer().reanalyzeTrack(tid("t"), q("/m/gone.wav"), 11));
        EXPECT_EQ(column("t", "duration_seconds"), "99.0");
        EXPECT_EQ(column("t", "analysis_status"), "pending");
        EXPECT_EQ(column("t", "file_bookmark"), "-");  // no file, no bookmark: the old one stays
    }
}

TEST_F(ScanOutcomeWriterTest, WritesForATrackThatIsGoneSucceedWithoutWriting)
{
    exec(test::trackWriteCounterSql());
    EXPECT_TRUE(writer().reanalyzeTrack(tid("nobody"), q("/m/a.wav"), 1));
    EXPECT_TRUE(writer().relinkMovedTrack(tid("nobody"), q("/m/a.wav"), 1));
    EXPECT_EQ(queryInt("SELECT n FROM track_writes"), 0);
}

TEST_F(ScanOutcomeWriterTest, RelinkKeepsTheStateOfALiveTrack)
{
    const QString path = file("new/a.wav");
    insert({q("t"), q("/m/old.wav"), 1644, q("failed"), {}, false, false, 2});
    exec("UPDATE tracks SET analysis_failure_reason = 'decoder', analysis_failed_at = 'then'");
    EXPECT_TRUE(writer().relinkMovedTrack(tid("t"), path, 1644));
    EXPECT_EQ(column("t", "file_path"), path.toStdString());
    EXPECT_EQ(column("t", "file_size"), "1644");
    EXPECT_NE(column("t", "file_bookmark"), "-");
    EXPECT_EQ(state("t"), "failed|2|decoder|then|" + test::kNowText.toStdString());
}

// A moved file of another size than the row names (rewritten since it was measured) goes back
// to analysis, whatever its state; one whose size the row does not know keeps its state.
TEST_F(ScanOutcomeWriterTest, RelinkOfAFileOfAnotherSizeQueuesItAgain)
{
    insert({q("completed"), q("/m/1.wav"), 5, q("completed"), {}, false, true, 2});
    insert({q("unreachable"), q("/m/2.wav"), 5, q("unreachable"), {}, false, true, 3});
    insert({q("unknown"), q("/m/3.wav"), std::nullopt, q("completed"), {}, false, true, 2});
    exec("UPDATE tracks SET analysis_failure_reason = 'gone', analysis_failed_at = 'then' "
         "WHERE id = 'unreachable'");
    EXPECT_TRUE(writer().relinkMovedTrack(tid("completed"), q("/n/1.wav"), 1644));
    EXPECT_TRUE(writer().relinkMovedTrack(tid("unreachable"), q("/n/2.wav"), 1644));
    EXPECT_TRUE(writer().relinkMovedTrack(tid("unknown"), q("/n/3.wav"), 1644));
    const std::string now = test::kNowText.toStdString();
    EXPECT_EQ(state("completed"), "pending|0|-|-|" + now);
    EXPECT_EQ(state("unreachable"), "pending|0|-|-|" + now);
    EXPECT_EQ(state("unknown"), "completed|2|-|-|" + now);
    for (const char* id : {"completed", "unreachable", "unknown"}) {
        EXPECT_EQ(column(id, "file_size"), "1644") << id;
    }
}

TEST_F(ScanOutcomeWriterTest, RelinkBringsBackAnUnreachableTrack)
{
    insert({q("bare"), q("/m/1.wav"), 1, q("unreachable"), {}, false, false, 3});
    insert({q("peaks"), q("/m/2.wav"), 1, q("unreachable"), {}, false, true, 3});
    EXPECT_TRUE(writer().relinkMovedTrack(tid("bare"), q("/n/1.wav"), 1));
    EXPECT_TRUE(writer().relinkMovedTrack(tid("peaks"), q("/n/2.wav"), 1));
    EXPECT_EQ(state("bare"), "pending|0|-|-|" + test::kNowText.toStdString());
    EXPECT_EQ(state("peaks"), "completed|3|-|-|" + test::kNowText.toStdString());
}

TEST_F(ScanOutcomeWriterTest, FailedWritesAreLoggedAndReported)
{
    insert({q("t"), q("/m/1.wav"), 1});
    refuseTrackUpdates();
    storage::LogCapture log;
    EXPECT_FALSE(writer().reanalyzeTrack(tid("t"), q("/m/1.wav"), 2));
    EXPECT_FALSE(writer().relinkMovedTrack(tid("t"), q("/m/2.wav"), 2));
    writer().markMissing({tid("t")});
    for (const char* stage :
         {"watched_folder_reanalyze: ", "watched_folder_relink: ", "watched_folder_missing: "}) {
        SCOPED_TRACE(stage);
        const QStringList lines = log.messages(q("imports"), q(stage));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.front().contains(q("refused by test")));
    }
}

TEST_F(ScanOutcomeWriterTest, FollowingABookmark)
{
    const QString moved = file("moved/a.wav", 1);
    const QString folderPath = m_disk.filePath(q("folder"));
    QDir().mkpath(folderPath);
    const QString trash = m_disk.filePath(q("Trash"));
    const QString trashed = file("Trash/files/a.wav", 2);
    const QString vanished = file("vanished.wav", 3);
    const QString stayed = file("stayed.wav", 4);
    m_environment.homeTrash = trash;

    const struct {
        const char* id;
        QString storedPath;
        std::optional<QString> bookmarkOf;
        BookmarkFollow expected;
    } cases[] = {
        {"moved", q("/m/old.wav"), moved, BookmarkFollow::Relinked},
        {"folder", q("/m/f.wav"), folderPath, BookmarkFollow::NotFound},
        {"trashed", q("/m/t.wav"), trashed, BookmarkFollow::NotFound},
        {"vanished", q("/m/v.wav"), vanished, BookmarkFollow::NotFound},
        {"stayed", stayed, stayed, BookmarkFollow::AtStoredPath},
        {"none", q("/m/n.wav"), std::nullopt, BookmarkFollow::NotFound},
    };
    for (const auto& c : cases) {
        insert({q(c.id), c.storedPath, 1});
        if (c.bookmarkOf) {
            ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
                SQLite::Statement st(db, "UPDATE tracks SET file_bookmark = ? WHERE id = ?");
                const QByteArray bookmark = test::bookmarkOf(*c.bookmarkOf);
                st.bind(1, bookmark.constData(), static_cast<int>(bookmark.size()));
                st.bind(2, c.id);
                st.exec();
            }));
        }
    }
    ASSERT_TRUE(QFile::remove(vanished));
    exec(test::trackWriteCounterSql());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(writer().relinkByBookmark(tid(c.id), c.storedPath), c.expected);
    }
    EXPECT_EQ(queryInt("SELECT n FROM track_writes"), 1);
    EXPECT_EQ(column("moved", "file_path"), moved.toStdString());
    EXPECT_EQ(column("moved", "file_size"), quelto::testing_support::num(test::wavBytes().size()));
}

TEST_F(ScanOutcomeWriterTest, MarkMissing)
{
    insert({q("live"), q("/m/1.wav"), 1, q("completed")});
    insert({q("pending"), q("/m/2.wav"), 1, q("pending")});
    insert({q("already"), q("/m/3.wav"), 1, q("unreachable")});
    insert({q("removed"), q("/m/4.wav"), 1, q("completed"), {}, true});
    insert({q("other"), q("/m/5.wav"), 1, q("completed")});
    writer().markMissing(
        {tid("live"), tid("pending"), tid("already"), tid("removed"), tid("nobody")});

    const std::string missing = "unreachable|0|File missing from the watched folder.|" +
                                test::kNowText.toStdString() + "|" + test::kNowText.toStdString();
    EXPECT_EQ(state("live"), missing);
    EXPECT_EQ(state("pending"), missing);
    EXPECT_EQ(state("already"), std::string("unreachable|0|old reason|-|") + kOld);
    EXPECT_EQ(state("removed"), std::string("completed|0|-|-|") + kOld);
    EXPECT_EQ(state("other"), std::string("completed|0|-|-|") + kOld);
}

TEST_F(ScanOutcomeWriterTest, MarkMissingWritesNothingForNoIdsAndAnyNumberOfIds)
{
    exec(test::trackWriteCounterSql());
    writer().markMissing({});
    EXPECT_EQ(queryInt("SELECT n FROM track_writes"), 0);

    std::vector<TrackId> ids;
    std::string rows = "INSERT INTO tracks (id, file_path, created_at, updated_at) VALUES ";
    for (int i = 0; i < 1201; ++i) {
        rows += (i ? ",('" : "('") + quelto::testing_support::num(i) + "', '/m/" + quelto::testing_support::num(i) +
                ".wav', 'a', 'b')";
        ids.push_back(TrackId{QString::number(i)});
    }
    exec(rows);
    writer().markMissing(ids);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'unreachable'"), 1201);
}

}  // namespace
}  // namespace quelto::watch
