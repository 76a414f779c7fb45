/*
 * Runs the submissions view model against a real database and checks three things after each
 * operation: the list it holds, the signals it emits and the rows it leaves behind. The fixture
 * inserts tracks and one label first, and tests then add submissions by raw SQL, which the view
 * model does not see until load() runs. Its operations are coroutines, so each test blocks on them
 * through run() before it looks at anything. Failures are read from captured log messages under
 * the "database" category, since the calls throw nothing the tests would catch.
 */
#include "submissions/submissions_view_model.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include "storage/database_manager.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/restrict_false_positive.h"

namespace quelto::submissions {
namespace {

using namespace Qt::StringLiterals;

using storage::Submission;
using storage::SubmissionStatus;

// Holds one view model on the test library, over rows the store itself did not write. T1 to T3 and
// L1 are the only valid targets, which lets a test provoke a failed insert just by naming another
// id.
class SubmissionsStoreTest : public storage::StorageTest {
protected:
    void SetUp() override
    {
        for (const char* track : {"T1", "T2", "T3"}) {
            exec(std::string("INSERT INTO tracks (id, file_path, analysis_status, created_at, "
                             "updated_at) VALUES ('") +
                 track + "', '/" + track + ".mp3', 'pending', '2026-01-01T00:00:00Z', "
                                           "'2026-01-01T00:00:00Z')");
        }
        exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
             "VALUES ('L1', 'Apex', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    }
    // Writes the row directly, so the store keeps its old list until load() is called. `created`
    // goes into both timestamps, and an empty `deleted` becomes an SQL NULL, meaning a live row.
    // The values are joined into the statement unescaped, so they must not contain a quote.
    void addSubmission(const std::string& id, const std::string& track, const std::string& created,
                       const std::string& deleted = {})
    {
        exec("INSERT INTO submissions (id, track_id, label_id, status, created_at, updated_at, "
             "deleted_at) VALUES ('" + id + "', '" + track + "', 'L1', 'submitted', '" + created +
             "', '" + created + "', " + (deleted.empty() ? "NULL" : "'" + deleted + "'") + ")");
    }
    // Flattens the store's list to ids in its own order, so one comparison checks both content and
    // sorting.
    QStringList ids() const
    {
        QStringList list;
        for (const Submission& s : store.submissions()) {
            list << s.id.value;
        }
        return list;
    }
    // Blocks until the coroutine has finished while still running the event loop, so its
    // continuations can be delivered. The plain overload serves tasks without a result; the
    // template below hands the result back.
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    template <class T>
    T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }

    SubmissionsViewModel store{library.manager()};
};

// D is the second newest but carries a deletion time, so it must drop out. The rest sort by
// creation: E in May, B in March, C in February, A in January.
TEST_F(SubmissionsStoreTest, LoadPublishesLiveRowsNewestFirst)
{
    addSubmission("A", "T1", "2026-01-01T00:00:00Z");
    addSubmission("B", "T2", "2026-03-01T00:00:00Z");
    addSubmission("C", "T3", "2026-02-01T00:00:00Z");
    addSubmission("D", "T1", "2026-04-01T00:00:00Z", "2026-04-02T00:00:00Z");
    addSubmission("E", "T1", "2026-05-01T00:00:00Z");
    // Created after the inserts and before load(), so the count below is that of one load: the
    // list is announced once, not once per row.
    QSignalSpy changed(&store, &SubmissionsViewModel::submissionsChanged);
    run(store.load());
    EXPECT_EQ(ids(), (QStringList{u"E"_s, u"B"_s, u"C"_s, u"A"_s}));
    EXPECT_EQ(changed.count(), 1);
    // My Tracks' "Sent": a track's submissions in list order, the deleted one left out.
    EXPECT_EQ(store.rowsOfTrack(u"T1"_s), (QList<int>{0, 3}));
    EXPECT_EQ(store.rowsOfTrack(u"T3"_s), QList<int>{2});
    // T1 owns rows 0 (E) and 3 (A) of the published list. A track without submissions gives an
    // empty list rather than an error, and the last entry for T1 is its oldest, A.
    EXPECT_TRUE(store.rowsOfTrack(u"T9"_s).isEmpty());
    EXPECT_EQ(store.submissionsOfTrack(u"T1"_s).back().id.value, u"A"_s);
    EXPECT_TRUE(store.hasLivePair(u"T2"_s, u"L1"_s));
    EXPECT_FALSE(store.hasLivePair(u"T2"_s, u"L2"_s));
}

TEST_F(SubmissionsStoreTest, FailedLoadKeepsTheListAndLogs)
{
    addSubmission("A", "T1", "2026-01-01T00:00:00Z");
    run(store.load());
    // Renaming the table takes it away from the next load, which then has to fail. The first load
    // has already put A in the list, and that is what must survive.
    exec("DROP INDEX IF EXISTS idx_submissions_status; ALTER TABLE submissions RENAME TO gone");
    storage::LogCapture log;
    run(store.load());
    EXPECT_EQ(ids(), QStringList{u"A"_s});
    EXPECT_EQ(log.messages(u"database"_s, u"submissions_load: "_s).size(), 1);
}

TEST_F(SubmissionsStoreTest, CreateStoresADraftAndOpensIt)
{
    QSignalSpy opened(&store, &SubmissionsViewModel::openInTracker);
    run(store.createAndOpen(u"T1"_s, u"L1"_s));
    ASSERT_EQ(store.submissions().size(), 1u);
    const Submission& s = store.submissions().front();
    // The id is generated by the store, so only its form can be checked: upper-case hexadecimal
    // groups of 8, 4, 4, 4 and 12 digits.
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(s.id.value)
                    .hasMatch());
    EXPECT_EQ(s.status, SubmissionStatus::Draft);
    // Both fields must come from one reading of the clock; two readings could differ and make a
    // new draft look edited.
    EXPECT_EQ(s.createdAt, s.updatedAt);
    EXPECT_FALSE(s.submittedAt || s.responseAt || s.notes || s.submissionLink);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), s.id.value);
}

TEST_F(SubmissionsStoreTest, CreateForAnUnknownLabelStoresNothingAndLogs)
{
    QSignalSpy opened(&store, &SubmissionsViewModel::openInTracker);
    QSignalSpy changed(&store, &SubmissionsViewModel::submissionsChanged);
    storage::LogCapture log;
    // No label row has this id, so the insert fails. Neither the list nor the tracker may be told
    // about a submission that was not stored.
    run(store.createAndOpen(u"T1"_s, u"NOPE"_s));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM submissions"), 0);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(log.messages(u"database"_s, u"submission_create: "_s).size(), 1);
}

TEST_F(SubmissionsStoreTest, CreateManyKeepsTheGoodRowsAndReloadsOnce)
{
    QSignalSpy changed(&store, &SubmissionsViewModel::submissionsChanged);
    storage::LogCapture log;
    // The bad id stands in the middle, so the test shows that a failure neither stops the later T3
    // nor undoes the earlier T1. Three requests give two rows, one log entry and one reload, and
    // the results keep the order of the request.
    const std::vector<Submission> made =
        run(store.createMany(QStringList{u"T1"_s, u"MISSING"_s, u"T3"_s}, u"L1"_s));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].trackId.value, u"T1"_s);
    EXPECT_EQ(made[1].trackId.value, u"T3"_s);
    EXPECT_EQ(store.submissions().size(), 2u);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log.messages(u"database"_s, u"submission_create: "_s).size(), 1);
    EXPECT_TRUE(store.hasLivePair(u"T3"_s, u"L1"_s));
}

TEST_F(SubmissionsStoreTest, UpdateReplacesInPlaceAndStampsUpdatedAt)
{
    addSubmission("A", "T1", "2026-01-01T00:00:00Z");
    addSubmission("B", "T2", "2026-02-01T00:00:00Z");
    run(store.load());
    // A copy, so the edits below stay out of the store's list until update() has saved them.
    Submission edited = *store.find(u"A"_s);
    edited.status = SubmissionStatus::Rejected;
    edited.notes = u"  "_s;
    QSignalSpy replaced(&store, &SubmissionsViewModel::submissionReplaced);
    run(store.update(edited));
    ASSERT_EQ(replaced.count(), 1);
    // The signal carries the row of the replaced element. Newest first the list is B, A, so A is
    // row 1, and it stays there because the order depends on the creation time and not on the
    // update.
    EXPECT_EQ(replaced.at(0).at(0).toInt(), 1);
    EXPECT_EQ(ids(), (QStringList{u"B"_s, u"A"_s}));
    const Submission& saved = *store.find(u"A"_s);
    EXPECT_EQ(saved.status, SubmissionStatus::Rejected);
    EXPECT_NE(saved.updatedAt, u"2026-01-01T00:00:00Z"_s);
    EXPECT_EQ(queryText("SELECT updated_at FROM submissions WHERE id = 'A'"),
              saved.updatedAt.toStdString());
    // Two spaces must come back as two spaces: notes are neither trimmed nor turned into NULL.
    EXPECT_EQ(queryText("SELECT notes FROM submissions WHERE id = 'A'"), "  ");
    EXPECT_EQ(queryText("SELECT status FROM submissions WHERE id = 'A'"), "rejected");
}

// A save that races a delete of the same id must not bring the submission back.
TEST_F(SubmissionsStoreTest, UpdateNeverRevivesADeletedSubmission)
{
    addSubmission("A", "T1", "2026-01-01T00:00:00Z");
    run(store.load());
    const Submission edited = *store.find(u"A"_s);
    // The deletion bypasses the store, whose list still shows A as live. Only a check made in the
    // database during the update can notice it.
    exec("UPDATE submissions SET deleted_at = '2026-05-01T00:00:00Z' WHERE id = 'A'");
    storage::LogCapture log;
    QSignalSpy replaced(&store, &SubmissionsViewModel::submissionReplaced);
    run(store.update(edited));
    EXPECT_EQ(queryText("SELECT deleted_at FROM submissions WHERE id = 'A'"),
              "2026-05-01T00:00:00Z");
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(log.messages(u"database"_s, u"submission_update: "_s).size(), 1);
}

TEST_F(SubmissionsStoreTest, UpdateOfAnIdNotInTheListChangesNoElement)
{
    addSubmission("A", "T1", "2026-01-01T00:00:00Z");
    Submission edited;  // the row exists but the list was never loaded
    edited.id = storage::SubmissionId{u"A"_s};
    edited.trackId = storage::TrackId{u"T1"_s};
    edited.labelId = storage::LabelId{u"L1"_s};
    edited.createdAt = u"2026-01-01T00:00:00Z"_s;
    QSignalSpy replaced(&store, &SubmissionsViewModel::submissionReplaced);
    // The list is empty, so there is no element to replace. The update must not add one either,
    // nor announce a row that views could not find.
    run(store.update(edited));
    EXPECT_TRUE(store.submissions().empty());
    EXPECT_EQ(replaced.count(), 0);
}

TEST_F(SubmissionsStoreTest, DeleteSoftDeletesWithOneTimestampAndReloads)
{
    addSubmission("A", "T1", "2026-01-01T00:00:00Z");
    addSubmission("B", "T2", "2026-02-01T00:00:00Z");
    run(store.load());
    run(store.remove(u"A"_s));
    EXPECT_EQ(ids(), QStringList{u"B"_s});
    EXPECT_FALSE(queryText("SELECT deleted_at FROM submissions WHERE id = 'A'").empty());
    // SQLite yields 1 when the two columns are equal, so this proves that the deletion and the
    // update share one timestamp.
    EXPECT_EQ(queryInt("SELECT deleted_at = updated_at FROM submissions WHERE id = 'A'"), 1);
    QSignalSpy changed(&store, &SubmissionsViewModel::submissionsChanged);
    run(store.remove(u"NO-SUCH-ID"_s));
    EXPECT_EQ(changed.count(), 1);  // no row is no error: it still reloads
}

TEST_F(SubmissionsStoreTest, DeleteManyCrossesTheStatementChunk)
{
    QStringList all;
    std::string sql;
    // Creates S0 to S1202. Removing the first 1201 ids leaves exactly S1201 and S1202, and the
    // single change signal shows that even a list this long ends in one reload.
    for (int i = 0; i < 1203; ++i) {
        QUELTO_NO_FALSE_RESTRICT(const std::string id = "S" + quelto::testing_support::num(i);)
        all << QString::fromStdString(id);
        sql += "INSERT INTO submissions (id, track_id, label_id, status, created_at, updated_at) "
               "VALUES ('" + id + "', 'T1', 'L1', 'draft', '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z');";
    }
    exec(sql);
    run(store.load());
    QSignalSpy changed(&store, &SubmissionsViewModel::submissionsChanged);
    run(store.removeMany(all.mid(0, 1201)));
    EXPECT_EQ(store.submissions().size(), 2u);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SubmissionsStoreTest, EveryOperationLogsItsStageWithoutALibrary)
{
    // This manager is given a folder but is never opened, so each operation runs without a
    // database. Every one must complete and log under its own stage, exactly once, instead of
    // crashing or waiting forever.
    storage::DatabaseManager closed{library.folder() + u"/never-opened"_s};
    SubmissionsViewModel idle(closed);
    storage::LogCapture log;
    QCoro::waitFor(idle.load());
    EXPECT_FALSE(QCoro::waitFor(idle.create(u"T1"_s, u"L1"_s)).has_value());
    QCoro::waitFor(idle.update(Submission{}));
    QCoro::waitFor(idle.remove(u"A"_s));
    for (const char* stage : {"submissions_load: ", "submission_create: ", "submission_update: ",
                              "submission_delete: "}) {
        EXPECT_EQ(log.messages(u"database"_s, QString::fromLatin1(stage)).size(), 1) << stage;
    }
    EXPECT_TRUE(idle.submissions().empty());
}

}  // namespace
}  // namespace quelto::submissions
