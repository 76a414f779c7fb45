/*
 * Checks how submissions travel between the record type and their table, and how their status is
 * decoded and sorted. The fixture supplies the track and label a submission must name, and the
 * tests insert records and fetch them back. To test values the table would refuse or the record
 * would never write, a query puts a parameter in place of a column, leaving the stored row
 * untouched. The last two tests need no database.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "storage/submission_record.h"
#include "storage/storage_error.h"
#include "support/record_fixture.h"

namespace quelto::storage {
namespace {

// Holds the parent rows and the helpers that build a submission or read one with a substituted
// status.
class SubmissionRecordTest : public RecordTest {
protected:
    SubmissionRecordTest()
    {
        // Both parents must exist before any submission is inserted, or its foreign keys fail.
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(bareTrack(QStringLiteral("T"), QStringLiteral("/t.wav")).insert(db()));
        exec("INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L', 'Label', 'c', 'u')");
    }

    // Fills the required fields and leaves the optional ones absent. The status is Responded and
    // not the column's default of draft, so a status lost on the way would show up.
    static Submission submission(const QString& id)
    {
        Submission s;
        s.id = SubmissionId{id};
        s.trackId = TrackId{QStringLiteral("T")};
        s.labelId = LabelId{QStringLiteral("L")};
        s.status = SubmissionStatus::Responded;
        s.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
        s.updatedAt = QStringLiteral("2026-01-02T00:00:00Z");
        return s;
    }

    Result<std::vector<Submission>> fetchWithStatus(const DbValue& stored)
    {
        // The query returns ?1 in place of the status column, so the reader sees the given value
        // whatever the table holds. It still yields one result per stored row, so a submission has
        // to be inserted first.
        SQLite::Statement statement(db(), selectWithOverride(Submission::columns(), "submissions", QStringLiteral("status")));
        bindValue(statement, 1, stored);
        return fetchRecords<Submission>(statement);
    }
};

TEST_F(SubmissionRecordTest, RoundTripsEveryField)
{
    // One record with every optional field set and one with none: the pair catches a field that is
    // dropped as well as one that is filled in by mistake.
    Submission full = submission(QStringLiteral("S1"));
    full.submittedAt = QStringLiteral("2026-01-03T00:00:00Z");
    full.responseAt = QStringLiteral("2026-01-04T00:00:00Z");
    full.responseText = QStringLiteral("Thanks – not for us");
    full.notes = QStringLiteral("notes");
    full.acceptedAt = QStringLiteral("2026-01-05T00:00:00Z");
    full.releaseDate = QStringLiteral("2026-06-01");
    full.submissionLink = QStringLiteral("https://example.org/demo");
    full.deletedAt = QStringLiteral("2026-02-01T00:00:00Z");
    ASSERT_TRUE(full.insert(db()));
    const Submission bare = submission(QStringLiteral("S2"));
    ASSERT_TRUE(bare.insert(db()));

    const auto one = Submission::fetchOne(db(), full.id);
    ASSERT_TRUE(one && *one);
    expectSameRecord(**one, full);
    const auto two = Submission::fetchOne(db(), bare.id);
    ASSERT_TRUE(two && *two);
    expectSameRecord(**two, bare);
    EXPECT_FALSE((*two)->submittedAt);
    // The full record has deletedAt set, so a count of 2 shows that fetchAll does not filter out
    // soft-deleted rows.
    EXPECT_EQ(Submission::fetchAll(db())->size(), 2u);
    // Looks at the raw column, since a wrong spelling used for both writing and reading would pass
    // the round trip.
    EXPECT_EQ(queryText("SELECT status FROM submissions WHERE id = 'S2'"), "responded");
}

TEST_F(SubmissionRecordTest, InsertNamingNoLabelFails)
{
    Submission orphan = submission(QStringLiteral("S"));
    // The track is valid, so the label is the only key that can fail.
    orphan.labelId = LabelId{QStringLiteral("nope")};
    const Result<void> done = orphan.insert(db());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, kSqliteForeignKey);
}

TEST_F(SubmissionRecordTest, UnknownStatusReadsAsDraft)
{
    ASSERT_TRUE(submission(QStringLiteral("S")).insert(db()));
    // Decoding is lenient about storage type but strict about spelling: a blob holding "released"
    // is accepted, while upper case, NULL and a number fall back to Draft. The bytes C3 28 are
    // invalid UTF-8, because C3 opens a two-byte sequence that 28 cannot complete.
    const std::pair<DbValue, SubmissionStatus> cases[] = {
        {QStringLiteral("accepted"), SubmissionStatus::Accepted},
        {QByteArray("released"), SubmissionStatus::Released},
        {QStringLiteral("SUBMITTED"), SubmissionStatus::Draft},
        {QString(QLatin1String("")), SubmissionStatus::Draft},
        {DbValue(), SubmissionStatus::Draft},
        {qint64(1), SubmissionStatus::Draft},
        {QByteArray("\xc3\x28", 2), SubmissionStatus::Draft},
    };
    for (const auto& [stored, expected] : cases) {
        const auto read = fetchWithStatus(stored);
        // The size check protects front(), which is undefined on an empty vector.
        ASSERT_TRUE(read && read->size() == 1u);
        EXPECT_EQ(read->front().status, expected) << submissionStatusRawValue(expected).toStdString();
    }
}

TEST_F(SubmissionRecordTest, NullInARequiredColumnFailsTheFetch)
{
    ASSERT_TRUE(submission(QStringLiteral("S")).insert(db()));
    // Status is not in this list because NULL there reads as Draft. For these columns no fallback
    // exists, and one NULL fails the whole fetch.
    for (const char* column : {"id", "track_id", "label_id", "created_at", "updated_at"}) {
        SCOPED_TRACE(column);
        SQLite::Statement statement(db(), selectWithOverride(Submission::columns(), "submissions", QLatin1String(column)));
        const auto read = fetchRecords<Submission>(statement);  // ?1 left unbound: NULL
        ASSERT_FALSE(read);
        EXPECT_TRUE(isRecordError(read.error(), RecordErrorCode::NullInRequiredColumn));
    }
}

TEST(SubmissionStatus, RawValuesTitlesAndOrder)
{
    // Matching is exact: no case folding and no trimming. The nullopt results are what the record
    // reader turns into Draft.
    EXPECT_EQ(submissionStatusFromRawValue(u"released"), SubmissionStatus::Released);
    EXPECT_EQ(submissionStatusFromRawValue(u"Released"), std::nullopt);
    EXPECT_EQ(submissionStatusFromRawValue(u"released "), std::nullopt);
    EXPECT_EQ(submissionStatusFromRawValue(u""), std::nullopt);
    EXPECT_EQ(kAllSubmissionStatuses.front(), SubmissionStatus::Draft);
    EXPECT_EQ(kAllSubmissionStatuses.back(), SubmissionStatus::Released);
    // Walks the full list, so each status in it needs a raw text that leads back to the same
    // status.
    for (SubmissionStatus status : kAllSubmissionStatuses) {
        const QString raw = submissionStatusRawValue(status);
        EXPECT_EQ(submissionStatusFromRawValue(raw), status);
        // Titles are the raw texts with a capital first letter.
        EXPECT_EQ(submissionStatusTitle(status), raw.left(1).toUpper() + raw.mid(1));
    }
}

TEST(SubmissionSortKeys, NeverSentSortsFirstAndStatusesAlphabetically)
{
    // Entry 0 was sent in February, entry 1 never, entry 2 in January. The expected order by
    // sending date is 1, 2, 0, and by status 1, 2, 0 as well, read as accepted, draft, submitted.
    std::vector<Submission> list(3);
    list[0].submittedAt = QStringLiteral("2026-02-01T00:00:00Z");
    list[0].status = SubmissionStatus::Submitted;
    list[1].status = SubmissionStatus::Accepted;
    list[2].submittedAt = QStringLiteral("2026-01-01T00:00:00Z");
    list[2].status = SubmissionStatus::Draft;
    // Sorts a copy, because the check below still needs list[2] in its original place.
    std::vector<Submission> bySent = list;
    std::stable_sort(bySent.begin(), bySent.end(), [](const Submission& a, const Submission& b) {
        return a.submittedAtSortKey() < b.submittedAtSortKey();
    });
    EXPECT_FALSE(bySent[0].submittedAt);
    EXPECT_EQ(bySent[1].submittedAt, list[2].submittedAt);
    std::stable_sort(list.begin(), list.end(), [](const Submission& a, const Submission& b) {
        return a.statusSortKey() < b.statusSortKey();
    });
    // Accepted before Draft shows that the key follows the text and not kAllSubmissionStatuses,
    // where Draft is first.
    EXPECT_EQ(list[0].status, SubmissionStatus::Accepted);
    EXPECT_EQ(list[1].status, SubmissionStatus::Draft);
    EXPECT_EQ(list[2].status, SubmissionStatus::Submitted);
}

}  // namespace
}  // namespace quelto::storage
