/*
 * Checks persistExistingColumns, which writes a record over the database row that has the same id.
 * Each test starts with one complete track, T1, changes a record in memory, writes it, and then
 * looks at the stored row through a fetch or raw SQL. Together they fix the writer's limits: it
 * copes with a table whose columns differ from the record, never inserts, and reports failures as
 * results. Labels and submissions go through the same function.
 */
#include "storage/row_writers.h"

#include <gtest/gtest.h>

#include "labels/label_record.h"
#include "storage/submission_record.h"
#include "support/record_fixture.h"

namespace quelto::library {
namespace {

using storage::RecordErrorCode;
using storage::Track;
using storage::TrackId;

class RowWritersTest : public storage::RecordTest {
protected:
    void SetUp() override
    {
        // Starting from a full row matters: a field the writer skipped would keep its old value
        // and be seen. ASSERT also works here because SetUp returns void, which a constructor
        // could not offer.
        ASSERT_TRUE(fullTrack(QStringLiteral("T1"), QStringLiteral("/music/a.mp3")).insert(db()));
    }
};

TEST_F(RowWritersTest, WritesEveryFieldIncludingAbsentOnes)
{
    // The bare record keeps the id but changes the path and leaves optional fields absent, so the
    // write has to clear the old values as well as set new ones.
    Track changed = bareTrack(QStringLiteral("T1"), QStringLiteral("/music/b.mp3"));
    changed.title = QStringLiteral("New");
    ASSERT_TRUE(persistExistingColumns(db(), changed));
    const auto read = Track::fetchComplete(db(), TrackId{QStringLiteral("T1")});
    // Two layers to check before **read: the fetch succeeded, and it found a row.
    ASSERT_TRUE(read && *read);
    storage::expectSameRecord(**read, changed);
    // Asks SQLite directly, so an absent field must be stored as NULL and not as an empty text or
    // zero that merely reads back as absent.
    EXPECT_EQ(
        queryText("SELECT COUNT(*) FROM tracks WHERE id = 'T1' AND notes IS NULL AND bpm IS NULL"),
        "1");
}

TEST_F(RowWritersTest, SkipsFieldsWithoutAColumnAndKeepsColumnsTheRecordLacks)
{
    // Makes the table and the record disagree in both directions: other_url loses its column,
    // while extra has no field in the record.
    exec("ALTER TABLE tracks DROP COLUMN other_url");
    exec("ALTER TABLE tracks ADD COLUMN extra TEXT");
    exec("UPDATE tracks SET extra = 'kept'");
    Track changed = fullTrack(QStringLiteral("T1"), QStringLiteral("/music/a.mp3"));
    changed.title = QStringLiteral("Renamed");
    ASSERT_TRUE(persistExistingColumns(db(), changed));
    // One text proves both halves: the title was updated and the unknown column was left alone.
    EXPECT_EQ(queryText("SELECT title || '/' || extra FROM tracks"), "Renamed/kept");
}

TEST_F(RowWritersTest, MissingRowFailsWithNotFoundAndWritesNothing)
{
    // No row has the id T9, so there is nothing to update.
    const Track ghost = bareTrack(QStringLiteral("T9"), QStringLiteral("/music/ghost.mp3"));
    const Result<void> written = persistExistingColumns(db(), ghost);
    ASSERT_FALSE(written);
    EXPECT_TRUE(storage::isRecordError(written.error(), RecordErrorCode::NotFound));
    // Still just T1: a missing row must not be created as a side effect.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM tracks"), "1");
}

TEST_F(RowWritersTest, SoftDeletedRowsAreStillRows)
{
    // Rows marked by deleted_at must still be found by id, otherwise a deleted track could not be
    // restored through this writer.
    exec("UPDATE tracks SET deleted_at = '2026-01-01T00:00:00Z'");
    Track revived = fullTrack(QStringLiteral("T1"), QStringLiteral("/music/a.mp3"));
    revived.deletedAt.reset();
    ASSERT_TRUE(persistExistingColumns(db(), revived));
    EXPECT_EQ(queryText("SELECT deleted_at FROM tracks"), "NULL");
}

TEST_F(RowWritersTest, ConstraintViolationFailsWithTheEngineError)
{
    ASSERT_TRUE(bareTrack(QStringLiteral("T2"), QStringLiteral("/music/b.mp3")).insert(db()));
    // The id is T2's but the path is T1's, which breaks the unique file_path. The refused write
    // must leave T2 with its earlier path.
    Track clash = bareTrack(QStringLiteral("T2"), QStringLiteral("/music/a.mp3"));
    const Result<void> written = persistExistingColumns(db(), clash);
    ASSERT_FALSE(written);
    EXPECT_TRUE(storage::isSqliteError(written.error()));
    EXPECT_EQ(queryText("SELECT file_path FROM tracks WHERE id = 'T2'"), "/music/b.mp3");
}

TEST_F(RowWritersTest, LabelsAndSubmissionsUseTheSameWriter)
{
    // The label goes in first because the submission's foreign key needs L1 to exist; T1 comes
    // from SetUp.
    labels::Label label;
    label.id = labels::LabelId{QStringLiteral("L1")};
    label.name = QStringLiteral("Deep");
    label.submissionStatus = QStringLiteral("pending");
    label.createdAt = label.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
    ASSERT_TRUE(label.insert(db()));
    storage::Submission submission;
    submission.id = storage::SubmissionId{QStringLiteral("S1")};
    submission.trackId = TrackId{QStringLiteral("T1")};
    submission.labelId = storage::LabelId{QStringLiteral("L1")};
    submission.createdAt = submission.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
    ASSERT_TRUE(submission.insert(db()));

    // Changed after the inserts, so the values read at the end can only come from
    // persistExistingColumns.
    label.rating = 5;
    label.labelType = labels::LabelType::Micro;
    ASSERT_TRUE(persistExistingColumns(db(), label));
    submission.notes = QStringLiteral("sent twice");
    ASSERT_TRUE(persistExistingColumns(db(), submission));
    // Joins the number and the stored text of the enum: 5 and micro give "5micro".
    EXPECT_EQ(queryText("SELECT rating || label_type FROM labels"), "5micro");
    EXPECT_EQ(queryText("SELECT notes FROM submissions"), "sent twice");
}

}  // namespace
}  // namespace quelto::library
