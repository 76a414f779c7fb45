/*
 * Runs a LabelsViewModel against a test database and checks what its asynchronous calls leave
 * behind: the published list, the stored rows, the change signals and the logged errors. Tests
 * seed rows with raw SQL, start a call, and pump the event loop until its future finishes, because
 * results reach the model through that loop. SQL run between two calls changes the table behind
 * the model's back, so the list in memory and the rows can differ on purpose. A signal spy or log
 * capture must exist before the call it watches, and its counts add up over the rest of the test.
 */
#include "labels/labels_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/storage_fixture.h"

namespace quelto::labels {
namespace {

// Runs the event loop until `future` is finished (its continuation has published).
void settle(QFuture<void> future)
{
    // Ten seconds bounds the wait, so a future that never finishes fails the test instead of
    // hanging it.
    QDeadlineTimer deadline(10000);
    while (!future.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // ASSERT_TRUE returns only from this helper. After a timeout the failure is recorded, but the
    // calling test carries on with its next line.
    ASSERT_TRUE(future.isFinished());
}

// Adds row builders and the model to the storage fixture. The base is constructed first, so the
// library is ready when the model takes its manager, and the model is destroyed before it.
class LabelsViewModelTest : public storage::StorageTest {
protected:
    // A non-empty `extra` is the deleted_at timestamp and seeds a soft-deleted row; the default
    // empty string leaves that column out of the INSERT. Values are pasted between single quotes,
    // so a name containing a quote would break the statement.
    void addLabel(const char* id, const char* name, const char* extra = "")
    {
        exec(
            std::string(
                "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at") +
            (*extra ? ", deleted_at" : "") + ") VALUES ('" + id + "', '" + name +
            "', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z'" +
            (*extra ? std::string(", '") + extra + "'" : std::string()) + ")");
    }
    // The number keeps both id and path distinct: 1 gives 'T1' and '/t1.mp3'. Reusing a number
    // within a test would repeat both.
    void addTrack(int n, const char* label)
    {
        exec(
            "INSERT INTO tracks (id, file_path, label, analysis_status, created_at, updated_at) "
            "VALUES ('T" +
            quelto::testing_support::num(n) + "', '/t" + quelto::testing_support::num(n) + ".mp3', '" + label +
            "', 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    }
    // Keeps the published order, so comparing the result checks sorting as well as content.
    QStringList names() const
    {
        QStringList list;
        for (const Label& l : model.labels()) {
            list << l.name;
        }
        return list;
    }

    LabelsViewModel model{library.manager()};
};

TEST_F(LabelsViewModelTest, LoadPublishesLiveLabelsByName)
{
    addLabel("L1", "apex");
    addLabel("L2", "Zebra");
    addLabel("L3", "Alpha", "2026-01-02T00:00:00Z");
    QSignalSpy changed(&model, &LabelsViewModel::labelsChanged);
    settle(model.load());
    // Uppercase sorts before lowercase here, which puts "Zebra" ahead of "apex". "Alpha" is
    // missing because its row carries a deleted_at.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Zebra"), QStringLiteral("apex")}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LabelsViewModelTest, FailedLoadKeepsTheListAndLogs)
{
    addLabel("L1", "apex");
    settle(model.load());
    // This label_type value makes the next load fail, after the first one has already published
    // "apex".
    exec("UPDATE labels SET label_type = 'Major'");
    storage::LogCapture log;
    settle(model.load());
    EXPECT_EQ(names(), QStringList{QStringLiteral("apex")});
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("labels_load: ")).size(), 1);
}

TEST_F(LabelsViewModelTest, BackfillWithoutTracksStillReloads)
{
    addLabel("L1", "Existing");
    // The model has not loaded anything yet, so "Existing" can only appear if the backfill itself
    // reads the labels.
    settle(model.backfillFromTracks());
    EXPECT_EQ(names(), QStringList{QStringLiteral("Existing")});
}

// The launch loads the labels and then backfills them: a backfill that creates nothing leaves
// the published labels as they were instead of publishing them again to every view; one that
// creates a label, or finds a row changed meanwhile, publishes once.
TEST_F(LabelsViewModelTest, BackfillPublishesOnlyWhatChanged)
{
    addLabel("L1", "Known");
    addTrack(1, "Known");
    settle(model.load());
    // Created after the first load, so that publication is not counted. The expected counts below
    // are running totals: 0, 1, 2, then 3.
    QSignalSpy changed(&model, &LabelsViewModel::labelsChanged);
    settle(model.backfillFromTracks());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Known")});

    exec("UPDATE labels SET notes = 'met at ADE' WHERE id = 'L1'");
    settle(model.backfillFromTracks());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.labels().front().notes, QStringLiteral("met at ADE"));

    addTrack(2, "Fresh");
    settle(model.backfillFromTracks());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Fresh"), QStringLiteral("Known")}));

    // A plain load publishes even an unchanged list (a custom curve's change reaches the views
    // that way).
    settle(model.load());
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(LabelsViewModelTest, BackfillCreatesOneLabelPerName)
{
    // These three spellings differ only in case and a trailing space and must yield one label. The
    // "Known" track matches the existing "known" row, so the total is two.
    addTrack(1, "Night Shift");
    addTrack(2, "night shift");
    addTrack(3, "Night Shift ");
    addTrack(4, "Known");
    addLabel("L1", "known");
    settle(model.backfillFromTracks());
    ASSERT_EQ(model.labels().size(), 2u);
    // The capital N of "Night Shift" sorts before the lowercase k of "known", which puts the
    // created label first.
    const Label& created = model.labels().front();
    EXPECT_EQ(created.name.toLower(), QStringLiteral("night shift"));
    EXPECT_EQ(created.name, created.name.trimmed());
    EXPECT_TRUE(created.autoCreated);
    EXPECT_EQ(created.submissionStatus, QStringLiteral("pending"));
}

TEST_F(LabelsViewModelTest, FailedBackfillCreatesNothing)
{
    addTrack(1, "A");
    addTrack(2, "B");
    // A trigger makes the second insert fail, so the run's first insert must roll back.
    exec(
        "CREATE TRIGGER no_b BEFORE INSERT ON labels WHEN NEW.name = 'B' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    settle(model.backfillFromTracks());
    // Zero rows means the label for "A" is gone too, not just the refused "B".
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0);
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("label_backfill: ")).size(),
              1);
}

TEST_F(LabelsViewModelTest, DeleteSoftDeletesAndReloads)
{
    addLabel("L1", "A");
    addLabel("L2", "B");
    settle(model.load());
    settle(model.deleteLabel(LabelId{QStringLiteral("L1")}));
    EXPECT_EQ(names(), QStringList{QStringLiteral("B")});
    // The row stays in the table, and one timestamp is written to both columns.
    EXPECT_EQ(
        queryInt(
            "SELECT COUNT(*) FROM labels WHERE deleted_at IS NOT NULL AND deleted_at = updated_at"),
        1);
    // An unknown id changes nothing and leaves the list as it was.
    settle(model.deleteLabel(LabelId{QStringLiteral("nobody")}));
    EXPECT_EQ(names(), QStringList{QStringLiteral("B")});
}

TEST_F(LabelsViewModelTest, UpdatePatchesInPlaceWithoutResorting)
{
    addLabel("L1", "A");
    addLabel("L2", "B");
    settle(model.load());
    // This is a copy, so editing it does not touch the published list before update() runs.
    Label renamed = model.labels().front();
    renamed.name = QStringLiteral("Z");
    renamed.notes = QStringLiteral("note");
    settle(model.update(renamed));
    // A sorted list would read B, Z. The renamed label keeps its old position until something
    // reloads the list.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Z"), QStringLiteral("B")}));
    EXPECT_NE(model.labels().front().updatedAt, QStringLiteral("2026-01-01T00:00:00Z"));
    EXPECT_EQ(library.queryText("SELECT name || notes FROM labels WHERE id = 'L1'"), "Znote");
}

TEST_F(LabelsViewModelTest, UpdateOfAVanishedRowFailsAndKeepsTheList)
{
    addLabel("L1", "A");
    settle(model.load());
    // The row is really deleted here, not soft-deleted, while the model still holds its label.
    exec("DELETE FROM labels");
    Label changed = model.labels().front();
    changed.notes = QStringLiteral("x");
    storage::LogCapture log;
    settle(model.update(changed));
    EXPECT_FALSE(model.labels().front().notes.has_value());
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("label_update: ")).size(), 1);
}

TEST_F(LabelsViewModelTest, UpdateRevivesASoftDeletedRow)
{
    addLabel("L1", "A");
    settle(model.load());
    exec("UPDATE labels SET deleted_at = '2026-01-05T00:00:00Z'");
    // The label was loaded while live, so saving it clears the deleted_at that was set afterwards.
    settle(model.update(model.labels().front()));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE deleted_at IS NULL"), 1);
}

TEST_F(LabelsViewModelTest, RatingIsClamped)
{
    addLabel("L1", "A");
    settle(model.load());
    const LabelId id{QStringLiteral("L1")};
    // Ratings are held to 0 through 5: 7 becomes 5 and -1 becomes 0. As -1 follows a stored 5, its
    // 0 proves a write and not a leftover default. The first pair spells out its type so that the
    // bare braces after it can be deduced.
    for (const auto& [given, stored] : {std::pair<qint64, qint64>{7, 5}, {-1, 0}, {3, 3}}) {
        SCOPED_TRACE(given);
        settle(model.setRating(id, given));
        EXPECT_EQ(model.labels().front().rating, stored);
        EXPECT_EQ(queryInt("SELECT rating FROM labels"), stored);
    }
}

TEST_F(LabelsViewModelTest, RatingsForManyLabelsPublishOnce)
{
    addLabel("L1", "A");
    addLabel("L2", "B");
    addLabel("L3", "C");
    settle(model.load());
    QSignalSpy changed(&model, &LabelsViewModel::labelsChanged);
    // One call covers two existing labels and an id without a row, which is skipped without
    // failing the others. The 9 is clamped to 5, and L2 keeps its 0.
    settle(model.setRatings({LabelId{QStringLiteral("L1")}, LabelId{QStringLiteral("L3")},
                             LabelId{QStringLiteral("gone")}},
                            9));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.labels()[0].rating, 5);
    EXPECT_EQ(model.labels()[1].rating, 0);
    EXPECT_EQ(model.labels()[2].rating, 5);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE rating = 5"), 2);
}

TEST_F(LabelsViewModelTest, FailedRatingsWriteNothingAndKeepTheList)
{
    addLabel("L1", "A");
    addLabel("L2", "B");
    settle(model.load());
    // A trigger that refuses the second row's update rolls the whole write back.
    exec("CREATE TRIGGER no_b BEFORE UPDATE ON labels WHEN OLD.id = 'L2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    settle(model.setRatings({LabelId{QStringLiteral("L1")}, LabelId{QStringLiteral("L2")}}, 4));
    EXPECT_EQ(model.labels()[0].rating, 0);
    // L1 is not refused by the trigger, yet it must not keep the 4 either.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE rating = 4"), 0);
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("label_rating: ")).size(), 1);
}

// A genre merged into the row by a re-extraction while the user edits the notes survives the
// save: only the edited column (and updated_at) is written, then the row is read back.
TEST_F(LabelsViewModelTest, UpdateChangedFieldsKeepsValuesMergedMeanwhile)
{
    addLabel("L1", "A");
    settle(model.load());
    // Must be a copy: it is the reference for spotting edited fields, and its updatedAt is
    // compared after the list has changed.
    const Label base = model.labels().front();
    exec("UPDATE labels SET genres = 'Techno', tempo_low = 124 WHERE id = 'L1'");
    Label draft = base;
    // Notes of only spaces count as an edit and must be stored untrimmed.
    draft.notes = QStringLiteral("   ");
    QSignalSpy changed(&model, &LabelsViewModel::labelsChanged);
    settle(model.updateChangedFields(base, draft));
    // The brackets make the spaces visible. In SQL, joining with NULL gives NULL, so a missing
    // genre, tempo or note would fail the comparison too.
    EXPECT_EQ(library.queryText("SELECT genres || tempo_low || '[' || notes || ']' FROM labels"),
              "Techno124[   ]");
    const Label& published = model.labels().front();
    // Neither base nor draft holds this genre, so it can only come from reading the row back.
    EXPECT_EQ(published.genres, QStringLiteral("Techno"));
    EXPECT_EQ(published.notes, QStringLiteral("   "));
    EXPECT_NE(published.updatedAt, base.updatedAt);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LabelsViewModelTest, UpdateChangedFieldsWithoutEditsStillTouchesTheRow)
{
    addLabel("L1", "A");
    settle(model.load());
    const Label base = model.labels().front();
    // Passing the same label twice means no field differs, yet updated_at still moves on.
    settle(model.updateChangedFields(base, base));
    EXPECT_NE(model.labels().front().updatedAt, base.updatedAt);
    EXPECT_EQ(library.queryText("SELECT name FROM labels"), "A");
}

TEST_F(LabelsViewModelTest, UpdateChangedFieldsOfAVanishedRowLogsAndKeepsTheList)
{
    addLabel("L1", "A");
    settle(model.load());
    const Label base = model.labels().front();
    exec("DELETE FROM labels");
    Label draft = base;
    draft.notes = QStringLiteral("x");
    storage::LogCapture log;
    settle(model.updateChangedFields(base, draft));
    EXPECT_FALSE(model.labels().front().notes.has_value());
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("label_update: ")).size(), 1);
}

TEST_F(LabelsViewModelTest, CreateInsertsAndReloadsOrLogsTheFailure)
{
    addLabel("L1", "Gone", "2026-01-02T00:00:00Z");
    Label fresh = Label::autoCreatedNamed(QStringLiteral("New"), QStringLiteral("2026-02-01T00:00:00Z"));
    fresh.autoCreated = false;
    QFuture<bool> created = model.create(fresh);
    // This one deadline is shared by all three waits in the test, so together they get ten
    // seconds.
    QDeadlineTimer deadline(10000);
    while (!created.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Checked before result(), which would block on an unfinished future. Here the assertion does
    // end the test.
    ASSERT_TRUE(created.isFinished());
    EXPECT_TRUE(created.result());
    EXPECT_EQ(names(), QStringList{QStringLiteral("New")});

    // The soft-deleted name is still unique in the table: the insert fails and is logged.
    Label clash = fresh;
    // The copy would otherwise repeat the id already inserted for "New". With its own id, only the
    // name can clash.
    clash.id = LabelId{QStringLiteral("L9")};
    clash.name = QStringLiteral("Gone");
    storage::LogCapture log;
    QFuture<bool> failed = model.create(clash);
    while (!failed.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(failed.isFinished());
    EXPECT_FALSE(failed.result());
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("label_create: ")).size(), 1);

    QFuture<QStringList> deleted = model.softDeletedNames();
    while (!deleted.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(deleted.isFinished());
    // "New" is live and stays out of the result, and the refused insert added no second "Gone".
    EXPECT_EQ(deleted.result(), QStringList{QStringLiteral("Gone")});
}

}  // namespace
}  // namespace quelto::labels
