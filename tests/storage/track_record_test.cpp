/*
 * Exercises how track rows travel between records and the SQLite table: writing, complete, light,
 * ordered and by-id reads, reads split over several pool connections, and the fetches that go
 * through the pool and log their failures. Database tests share a fixture that writes rows through
 * the record's own insert or through raw SQL when a value has to be wrong, then compare what is
 * read back field by field. The remaining tests need no database and check shared strings,
 * preparation of large buffers, and the texts and sort keys derived from single fields.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <QSet>

#include <SQLiteCpp/Statement.h>

#include "support/record_fixture.h"
#include "storage/database_pool.h"
#include "storage/storage_error.h"
#include "storage/track_record.h"

namespace quelto::storage {
namespace {

using analysis::AnalysisStatus;

// Adds two helpers to the record fixture. insert() goes through the production write path, while
// fetchWithOverride() feeds the decoder a value without storing it, so a test can try kinds of
// values the table itself might refuse or convert.
class TrackRecordTest : public RecordTest {
protected:
    void insert(const Track& track)
    {
        const Result<void> done = track.insert(db());
        // ASSERT_TRUE leaves only this helper, not the calling test. A failed insert is reported
        // here with the engine's message, and the test then goes on without the row.
        ASSERT_TRUE(done) << done.error().message.toStdString();
    }

    // Decodes row 1 of tracks with `column` replaced by `value`.
    Result<std::vector<Track>> fetchWithOverride(const char* column, const DbValue& value)
    {
        SQLite::Statement statement(db(), selectWithOverride(Track::columns(), "tracks", QLatin1String(column)));
        // SQLite numbers parameters from 1, and the override is the statement's first parameter.
        // Binding it keeps its kind (text, blob, integer, real or NULL), which is what the
        // decoder's checks look at.
        bindValue(statement, 1, value);
        return fetchRecords<Track>(statement);
    }
};

TEST_F(TrackRecordTest, CompleteRowRoundTripsEveryField)
{
    const Track track = fullTrack(QStringLiteral("A"), QStringLiteral("/music/a.flac"));
    insert(track);

    const Result<std::optional<Track>> read = Track::fetchComplete(db(), TrackId{QStringLiteral("A")});
    ASSERT_TRUE(read) << read.error().message.toStdString();
    ASSERT_TRUE(*read);
    expectSameRecord(**read, track);

    // The same with only the required fields: every optional reads back absent.
    const Track bare = bareTrack(QStringLiteral("B"), QStringLiteral("/music/b.wav"));
    insert(bare);
    const auto bareRead = Track::fetchComplete(db(), TrackId{QStringLiteral("B")});
    ASSERT_TRUE(bareRead && *bareRead);
    expectSameRecord(**bareRead, bare);
    EXPECT_FALSE((*bareRead)->title);
    EXPECT_FALSE((*bareRead)->fileBookmark);

    // An id without a row is a success holding nullopt, not an error, so callers have to test two
    // levels: first the Result, then the optional inside it.
    EXPECT_EQ(Track::fetchComplete(db(), TrackId{QStringLiteral("nope")}).value(), std::nullopt);
}

TEST_F(TrackRecordTest, WritingStoresEnumerationsAsTextAndBooleansAsOneOrZero)
{
    Track track = fullTrack(QStringLiteral("A"), QStringLiteral("/a.mp3"));
    track.analysisStatus = AnalysisStatus::Unreachable;
    insert(track);
    // Joining the value with its typeof() checks both in one query: the text alone would not show
    // whether the column really holds text.
    EXPECT_EQ(queryText("SELECT analysis_status || '|' || typeof(analysis_status) FROM tracks"), "unreachable|text");
    EXPECT_EQ(queryText("SELECT is_own_work FROM tracks"), "1");

    Track other = bareTrack(QStringLiteral("B"), QStringLiteral("/b.mp3"));
    insert(other);
    EXPECT_EQ(queryText("SELECT is_own_work FROM tracks WHERE id = 'B'"), "0");
    EXPECT_EQ(queryText("SELECT analysis_status FROM tracks WHERE id = 'B'"), "pending");
    // quote() turns SQL NULL into the word NULL and an empty string into a pair of quotes, so this
    // tells an absent title from an empty one.
    EXPECT_EQ(queryText("SELECT quote(title) FROM tracks WHERE id = 'B'"), "NULL");
}

TEST_F(TrackRecordTest, EmptyBytesStayEmptyBytesNotNull)
{
    Track track = bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3"));
    // The optional is set, but the byte array in it is a null one. SQLite's blob binding stores
    // NULL when it is given a null pointer, so the write has to treat this case on its own to keep
    // "present but empty" apart from "absent".
    track.waveformPeaks = QByteArray();
    insert(track);
    EXPECT_EQ(queryText("SELECT typeof(waveform_peaks) FROM tracks"), "blob");
    const auto read = Track::fetchComplete(db(), track.id);
    ASSERT_TRUE(read && *read && (*read)->waveformPeaks);
    EXPECT_TRUE((*read)->waveformPeaks->isEmpty());
}

TEST_F(TrackRecordTest, LightFetchLeavesOutHeavyColumnsWhateverTheRowHolds)
{
    const Track track = fullTrack(QStringLiteral("A"), QStringLiteral("/music/a.flac"));
    insert(track);

    const Result<std::vector<Track>> light = Track::fetchAllLight(db());
    ASSERT_TRUE(light) << light.error().message.toStdString();
    ASSERT_EQ(light->size(), 1u);
    EXPECT_FALSE(light->front().fileBookmark);
    EXPECT_FALSE(light->front().waveformPeaks);
    EXPECT_FALSE(light->front().bandSpectrum);

    // The light record must equal the full one in everything but the three heavy fields, so those
    // are cleared in a copy and the usual full comparison is used. A light column dropped by
    // mistake shows up here.
    Track expected = track;
    expected.fileBookmark.reset();
    expected.waveformPeaks.reset();
    expected.bandSpectrum.reset();
    expectSameRecord(light->front(), expected);

    // The two counts differ by exactly the three heavy columns: 51 - 3 = 48. A new column changes
    // both numbers, or only the second one if it is heavy; in that case it also belongs in the
    // loop below and in the reset() calls of the light tests.
    EXPECT_EQ(Track::listColumns().size(), 48);
    EXPECT_EQ(Track::columns().size(), 51);
    for (const char* heavy : {"file_bookmark", "waveform_peaks", "band_spectrum"}) {
        EXPECT_FALSE(Track::listColumns().contains(QLatin1String(heavy))) << heavy;
    }
}

TEST_F(TrackRecordTest, ColumnsAreReadByNameWhateverTheirOrder)
{
    const Track track = fullTrack(QStringLiteral("A"), QStringLiteral("/music/a.flac"));
    insert(track);
    QStringList reversed = Track::columns();
    // With the select list turned round, a decoder that relied on column positions would put
    // values into the wrong fields or fail on their kinds.
    std::reverse(reversed.begin(), reversed.end());
    SQLite::Statement statement(
        db(), QStringLiteral("SELECT %1 FROM tracks").arg(reversed.join(QStringLiteral(", "))).toStdString());
    const Result<std::vector<Track>> read = fetchRecords<Track>(statement);
    ASSERT_TRUE(read && read->size() == 1u);
    expectSameRecord(read->front(), track);
}

TEST_F(TrackRecordTest, LightFetchByIdsSpansSeveralStatements)
{
    // One transaction for all rows spares a commit per insert, which would otherwise dominate the
    // time of this test.
    exec("BEGIN");
    std::vector<TrackId> wanted;
    for (int i = 0; i < 1001; ++i) {
        const QString id = QStringLiteral("T%1").arg(i);
        insert(bareTrack(id, QStringLiteral("/music/%1.mp3").arg(i)));
        // Of the indices 0 to 1000, the multiples of 3 (0, 3, ..., 999) are 334, which leaves 1001
        // - 334 = 667 wanted ids. T1000 is the last of them, since 1000 % 3 = 1, and T3 is one
        // that must not come back.
        if (i % 3 != 0) {
            wanted.push_back(TrackId{id});
        }
    }
    exec("COMMIT");
    // An id that matches no row is skipped without an error, so 668 requested ids still give 667
    // tracks.
    wanted.push_back(TrackId{QStringLiteral("missing")});

    const Result<std::vector<Track>> light = Track::fetchLightByIds(db(), wanted);
    ASSERT_TRUE(light) << light.error().message.toStdString();
    EXPECT_EQ(light->size(), 667u);
    QSet<QString> ids;
    for (const Track& t : *light) {
        ids.insert(t.id.value);
    }
    // The set drops repeats, so an equal count shows that no row was delivered twice, for instance
    // at the border between two statements.
    EXPECT_EQ(ids.size(), 667);
    EXPECT_TRUE(ids.contains(QStringLiteral("T1000")));
    EXPECT_FALSE(ids.contains(QStringLiteral("T3")));
}

// The ordered light fetch must give exactly what the one ordered statement gives: the same rows
// in the same order, ties included (here many tracks share a creation second across statuses).
TEST_F(TrackRecordTest, OrderedLightFetchMatchesTheOrderedStatement)
{
    exec("BEGIN");
    const AnalysisStatus statuses[] = {AnalysisStatus::Completed, AnalysisStatus::Failed,
                                       AnalysisStatus::Unreachable, AnalysisStatus::Pending};
    for (int i = 0; i < 60; ++i) {
        // 37 and 60 share no factor, so i * 37 % 60 visits each number from 0 to 59 once: T00,
        // T37, T14, T51 and so on. Ids are thus unique but not in insertion order, and ties broken
        // by id would differ from ties broken by row order.
        Track t = bareTrack(QStringLiteral("T%1").arg((i * 37) % 60, 2, 10, QLatin1Char('0')),
                            QStringLiteral("/music/%1.mp3").arg(i));
        t.analysisStatus = statuses[i % 4];
        // The day cycles with period 3 and the status with period 4, so each of the three creation
        // times covers 20 rows of mixed statuses. That makes long runs of ties which cross the
        // status groups.
        t.createdAt = QStringLiteral("2026-01-0%1T00:00:00Z").arg(i % 3 + 1);
        t.title = QStringLiteral("Title %1").arg(i % 7);
        // Twelve of the 60 rows are deleted, and their deletion days repeat every four of them,
        // three rows to a day, so the order by deleted_at has ties too.
        if (i % 5 == 0) {
            t.deletedAt = QStringLiteral("2026-02-0%1T00:00:00Z").arg(i % 4 + 1);
        }
        insert(t);
    }
    exec("COMMIT");

    struct Case {
        const char* condition;
        const char* orderBy;
    };
    // The cases cover a filter over several statuses, a descending key, two keys over the whole
    // table and an empty result. Condition and order are pasted into the SQL as they stand, in the
    // reference query and in the fetch alike.
    const Case cases[] = {
        {"analysis_status IN ('completed', 'failed', 'unreachable') AND deleted_at IS NULL", "created_at ASC"},
        {"deleted_at IS NOT NULL", "deleted_at DESC"},
        {"1", "title DESC, created_at"},
        {"analysis_status = 'running'", "created_at ASC"},  // no rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const QString condition = QLatin1String(c.condition);
        const QString orderBy = QLatin1String(c.orderBy);
        std::vector<QString> expected;
        // The reference is a plain ordered query for the ids alone. SQL leaves the order of ties
        // open, so comparing with it also pins the fetch to the order the engine itself picks for
        // them.
        SQLite::Statement ordered(
            db(), QStringLiteral("SELECT id FROM tracks WHERE %1 ORDER BY %2").arg(condition, orderBy).toStdString());
        while (ordered.executeStep()) {
            expected.push_back(QString::fromStdString(ordered.getColumn(0).getString()));
        }

        const Result<std::vector<Track>> tracks = Track::fetchLightOrdered(db(), condition, orderBy);
        ASSERT_TRUE(tracks) << tracks.error().message.toStdString();
        std::vector<QString> ids;
        for (const Track& t : *tracks) {
            ids.push_back(t.id.value);
            EXPECT_FALSE(t.fileBookmark || t.waveformPeaks || t.bandSpectrum);
        }
        EXPECT_EQ(ids, expected);
    }

    // Every field arrives, not just the order.
    const Track full = fullTrack(QStringLiteral("FULL"), QStringLiteral("/music/full.flac"));
    insert(full);
    // The loop above compares ids only. A row with all its fields filled shows that the ordered
    // path also decodes the rest, apart from the heavy columns.
    const auto one = Track::fetchLightOrdered(db(), QStringLiteral("id = 'FULL'"), QStringLiteral("created_at"));
    ASSERT_TRUE(one && one->size() == 1u);
    Track expected = full;
    expected.fileBookmark.reset();
    expected.waveformPeaks.reset();
    expected.bandSpectrum.reset();
    expectSameRecord(one->front(), expected);
}

TEST_F(TrackRecordTest, OrderedLightFetchFailsLikeOtherFetches)
{
    insert(bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));
    // The NULL is written out in raw SQL because a Track always carries a rating. Row A stays
    // valid, so the fetch must fail for one bad row rather than return the good one alone.
    exec("INSERT INTO tracks (id, file_path, star_rating, created_at, updated_at) "
         "VALUES ('B', '/b.mp3', NULL, 'c', 'u')");
    const auto nullRating = Track::fetchLightOrdered(db(), QStringLiteral("1"), QStringLiteral("created_at"));
    ASSERT_FALSE(nullRating);
    EXPECT_TRUE(isRecordError(nullRating.error(), RecordErrorCode::NullInRequiredColumn));

    // The rating is repaired first, or the previous error would hide the next one. SQLite keeps
    // text that does not look like a number as text even in a numeric column, so the year reaches
    // the decoder unconverted.
    exec("UPDATE tracks SET star_rating = 0, year = 'nineteen' WHERE id = 'B'");
    const auto textYear = Track::fetchLightOrdered(db(), QStringLiteral("1"), QStringLiteral("created_at"));
    ASSERT_FALSE(textYear);
    EXPECT_TRUE(isRecordError(textYear.error(), RecordErrorCode::UnreadableValue));

    const auto badCondition =
        Track::fetchLightOrdered(db(), QStringLiteral("no_such_column = 1"), QStringLiteral("created_at"));
    // A condition that SQLite cannot compile is the engine's error, not a record error, and so
    // carries the SQLite domain.
    ASSERT_FALSE(badCondition);
    EXPECT_EQ(badCondition.error().domain, kSqliteDomain);
}

// Outside a transaction the two reads of an ordered fetch can see different rows; a condition
// that picks rows at random stands in for a table that changed in between. The result must
// still be one ordered list without repeats or holes, never rows in the wrong places.
TEST_F(TrackRecordTest, OrderedLightFetchStaysOrderedWhenItsReadsDisagree)
{
    exec("BEGIN");
    for (int i = 0; i < 80; ++i) {
        Track t = bareTrack(QStringLiteral("T%1").arg(i), QStringLiteral("/music/%1.mp3").arg(i));
        // The last two digits run from 79 for T0 down to 00 for T79. They need not be real
        // seconds, because the column is compared as text; what counts is the fixed width and that
        // no two rows share a value.
        t.createdAt = QStringLiteral("2026-01-01T00:00:%1Z").arg(79 - i, 2, 10, QLatin1Char('0'));
        insert(t);
    }
    exec("COMMIT");

    // random() is evaluated anew for each row in each statement, so two reads with this condition
    // pick different halves of the table.
    const QString random = QStringLiteral("abs(random()) % 2 = 0");
    const QString orderBy = QStringLiteral("created_at ASC");
    // Read in parts, each part's reads disagree with the keys the same way.
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "on one connection");
        const auto tracks = inParts ? pool().readInParts([&](SQLite::Database& db, ReadParts& parts) {
            return Track::fetchLightOrdered(db, random, orderBy, &parts, 10);
        })
                                    : Track::fetchLightOrdered(db(), random, orderBy);
        ASSERT_TRUE(tracks) << tracks.error().message.toStdString();
        QSet<QString> ids;
        for (size_t i = 0; i < tracks->size(); ++i) {
            const Track& t = (*tracks)[i];
            // A default Track has an empty id, so an empty id here means a slot was set aside for
            // a row that the second read never delivered.
            EXPECT_FALSE(t.id.value.isEmpty()) << "row " << i << " was never filled";
            ids.insert(t.id.value);
            if (i > 0) {
                // All creation times differ, so the order must be strict. A weaker comparison
                // would let the same row through twice in a row.
                EXPECT_LT((*tracks)[i - 1].createdAt, t.createdAt);
            }
        }
        EXPECT_EQ(static_cast<size_t>(ids.size()), tracks->size());
    }
}

// A read in parts gives exactly what the one-connection fetch gives, field for field and in
// the same order, whatever the list's size against the parts (none, one row, a row per part,
// more) and with many ties in the sort value.
TEST_F(TrackRecordTest, OrderedLightFetchInPartsMatchesTheOneConnectionFetch)
{
    const QString live = QStringLiteral("deleted_at IS NULL");
    const QString orderBy = QStringLiteral("created_at DESC");
    int callerStarts = 0;
    pool().setPartStartHook([&](bool lentReader) { callerStarts += lentReader ? 0 : 1; });
    for (const int size : {0, 1, 2, 3, 4, 5, 9, 257}) {
        SCOPED_TRACE(size);
        // Clearing the table lets each size reuse the same ids and paths. The delete shares the
        // transaction with the inserts, so other connections see either the old set or the new
        // one.
        exec("BEGIN; DELETE FROM tracks");
        for (int i = 0; i < size; ++i) {
            // Full and bare rows alternate, so that neighbouring rows differ in which fields are
            // absent, and a field left over from another row would be noticed.
            Track t = i % 2 == 0 ? fullTrack(QStringLiteral("T%1").arg(i), QStringLiteral("/music/%1.flac").arg(i))
                                 : bareTrack(QStringLiteral("T%1").arg(i), QStringLiteral("/music/%1.mp3").arg(i));
            t.createdAt = QStringLiteral("2026-01-01T00:00:0%1Z").arg(i % 3);  // ties
            t.title = QStringLiteral("Title %1").arg(i);
            // Deleted rows leave gaps in the table that the live list must skip. With size 257
            // they are the indices 6, 13, ..., 251, which is 36 rows, so 221 stay live; with size
            // 9 only index 6 goes and 8 stay.
            if (i % 7 == 6) {
                t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z");
            }
            insert(t);
        }
        exec("COMMIT");
        // The reference takes the same condition and order through an ordinary pool read, without
        // parts, so the two results differ only in how the rows were gathered.
        const auto single = pool().read([&](SQLite::Database& db) { return Track::fetchLightOrdered(db, live, orderBy); });
        ASSERT_TRUE(single) << single.error().message.toStdString();
        callerStarts = 0;
        const auto parted = pool().readInParts([&](SQLite::Database& db, ReadParts& parts) {
            return Track::fetchLightOrdered(db, live, orderBy, &parts, 1);
        });
        ASSERT_TRUE(parted) << parted.error().message.toStdString();
        // The number of live rows decides whether a list is split: with none or one the part hook
        // must not fire for the caller's own connection, from two on it fires exactly once.
        // Without this check the comparison below could pass with the list never having been read
        // in parts.
        EXPECT_EQ(callerStarts, single->size() >= 2 ? 1 : 0) << "read in parts";
        ASSERT_EQ(parted->size(), single->size());
        for (size_t i = 0; i < single->size(); ++i) {
            SCOPED_TRACE(i);
            expectSameRecord((*parted)[i], (*single)[i]);
        }
    }
    // The hook refers to a local variable of this test, so it is taken off the pool before that
    // variable goes.
    pool().setPartStartHook({});
}

// A write of this process that commits while a read in parts runs, between the snapshot of the
// read's own connection and that of a lent reader, must not show in the list: the list is the
// state the read began with, whole, in order.
TEST_F(TrackRecordTest, OrderedLightFetchInPartsKeepsOneStateWhenAWriteCommitsMidway)
{
    exec("BEGIN");
    for (int i = 0; i < 400; ++i) {
        Track t = bareTrack(QStringLiteral("T%1").arg(i), QStringLiteral("/music/%1.mp3").arg(i));
        t.title = QStringLiteral("before");
        // The number falls from 399 to 000 as i grows, so the list order is the reverse of the
        // insertion order. It is padded to three digits because the column sorts as text, where 99
        // would come after 100.
        t.createdAt = QStringLiteral("2026-01-01T00:%1Z").arg(399 - i, 3, 10, QLatin1Char('0'));
        insert(t);
    }
    exec("COMMIT");
    const QString all = QStringLiteral("1");
    const QString orderBy = QStringLiteral("created_at");
    // Taken before the hook is installed, this is the state the read in parts must reproduce.
    const auto before = pool().read([&](SQLite::Database& db) { return Track::fetchLightOrdered(db, all, orderBy); });
    ASSERT_TRUE(before);

    std::promise<void> written;
    // A shared future, because several lent readers and the read's own connection may all wait for
    // the same write.
    std::shared_future<void> writeDone = written.get_future().share();
    std::atomic<bool> wrote{false};
    pool().setPartStartHook([&](bool lentReader) {
        if (lentReader) {
            // exchange() returns the old value, so just the first lent reader gets false and does
            // the write; later ones go straight to the wait.
            if (!wrote.exchange(true)) {
                // Every title, and the order: not something the rows' keys would tell.
                EXPECT_TRUE(pool().write([](SQLite::Database& db) {
                    // Half the rows change, those with an even rowid. The leading 9 turns
                    // '2026-...' into '92026-...', which sorts behind every untouched row, so a
                    // part read after the write would differ in its titles and a key list read
                    // after it in its order.
                    db.exec("UPDATE tracks SET title = 'after', created_at = '9' || created_at WHERE rowid % 2 = 0");
                }));
                // The promise is kept only after write() has returned. The check on the write is
                // an EXPECT and not an ASSERT, so even a failed write gets here and the waiting
                // connections are released at once.
                written.set_value();
            }
            writeDone.wait_for(std::chrono::seconds(20));  // every lent reader's snapshot after it
        } else {
            // The read's own connection starts its parts once the write is in, and a moment
            // later, so that lent readers whose snapshot came after the write would take parts
            // (bounded: a fault fails below instead of hanging).
            writeDone.wait_for(std::chrono::seconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const auto parted = pool().readInParts([&](SQLite::Database& db, ReadParts& parts) {
        return Track::fetchLightOrdered(db, all, orderBy, &parts, 1);
    });
    pool().setPartStartHook({});
    // The write happens only inside a lent reader's hook. If none was lent, nothing changed during
    // the read and the equality below would prove nothing.
    ASSERT_TRUE(wrote.load()) << "no reader was lent";
    ASSERT_TRUE(parted) << parted.error().message.toStdString();
    ASSERT_EQ(parted->size(), before->size());
    for (size_t i = 0; i < before->size(); ++i) {
        SCOPED_TRACE(i);
        expectSameRecord((*parted)[i], (*before)[i]);
    }
    // The write itself went through.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM tracks WHERE title = 'after'"), "200");
}

// Texts of columns whose values repeat are shared between rows, which must never change what
// a row reads: NULL stays absent, empty stays empty, UTF-8 bytes read as text, and values of
// other kinds still fail.
TEST_F(TrackRecordTest, RepeatedTextsReadLikeAnyText)
{
    exec("BEGIN");
    // Indices 0, 3 and 5 hold the same text and are to share it. The NULL and the empty text lie
    // between them, and index 4 differs only by a trailing space, so a lookup that trimmed or
    // compared loosely would give it the wrong artist.
    const std::optional<QString> artists[] = {QStringLiteral("Ölfabrik"), std::nullopt, QStringLiteral(""),
                                              QStringLiteral("Ölfabrik"), QStringLiteral("Ölfabrik "),
                                              QStringLiteral("Ölfabrik")};
    for (int i = 0; i < 6; ++i) {
        Track t = bareTrack(QStringLiteral("T%1").arg(i), QStringLiteral("/music/%1.mp3").arg(i));
        t.artist = artists[i];
        t.label = QStringLiteral("Same Label");
        // Creation times rise with i, so the fetched list lines up with the artists array by
        // index.
        t.createdAt = QStringLiteral("2026-01-01T00:00:0%1Z").arg(i);
        insert(t);
    }
    exec("COMMIT");

    const auto tracks = Track::fetchLightOrdered(db(), QStringLiteral("1"), QStringLiteral("created_at"));
    ASSERT_TRUE(tracks && tracks->size() == 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*tracks)[static_cast<size_t>(i)].artist, artists[i]);
        EXPECT_EQ((*tracks)[static_cast<size_t>(i)].label, QStringLiteral("Same Label"));
    }
    EXPECT_TRUE((*tracks)[2].artist->isEmpty());
    // One string for the three equal artists.
    EXPECT_EQ((*tracks)[0].artist->constData(), (*tracks)[3].artist->constData());
    // QString shares its buffer between copies, so equal data pointers mean one string in memory.
    // Comparing the texts would not show that.
    EXPECT_EQ((*tracks)[0].artist->constData(), (*tracks)[5].artist->constData());

    // toUtf8() makes this a blob and not a text value. A blob is accepted for a text column as
    // long as its bytes are valid UTF-8.
    const auto utf8Bytes = fetchWithOverride("artist", QStringLiteral("Ünal").toUtf8());
    ASSERT_TRUE(utf8Bytes) << utf8Bytes.error().message.toStdString();
    EXPECT_EQ(utf8Bytes->front().artist, QStringLiteral("Ünal"));
    // The bytes 0xff and 0xfe never occur in UTF-8, so decoding has to fail; replacement
    // characters would change the data without a word.
    const auto brokenBytes = fetchWithOverride("label", QByteArray("\xff\xfe", 2));
    ASSERT_FALSE(brokenBytes);
    EXPECT_TRUE(isRecordError(brokenBytes.error(), RecordErrorCode::UnreadableValue));
    // A number in a text column is refused and not turned into the text 7.
    const auto number = fetchWithOverride("genre", qint64(7));
    ASSERT_FALSE(number);
    EXPECT_TRUE(isRecordError(number.error(), RecordErrorCode::UnreadableValue));
}

TEST(SharedTexts, GiveEqualTextsOneStringUpToItsCapacity)
{
    SharedTexts texts;
    const QByteArray first = QStringLiteral("Ünal").toUtf8();
    const QString a = texts.text(first.constData(), static_cast<int>(first.size()));
    const QString b = texts.text(first.constData(), static_cast<int>(first.size()));
    EXPECT_EQ(a, QStringLiteral("Ünal"));
    // Both strings are still alive here, so equal pointers can only mean that the second call gave
    // out the buffer of the first.
    EXPECT_EQ(a.constData(), b.constData());

    // Ten more different texts than the store holds, on top of the one already in it, so the loop
    // surely runs past the limit, and each answer is checked on both sides of it.
    for (int i = 0; i < SharedTexts::kCapacity + 10; ++i) {
        const QByteArray bytes = QByteArray::number(i);
        ASSERT_EQ(texts.text(bytes.constData(), static_cast<int>(bytes.size())), QString::number(i));
    }
    // Past the capacity texts still read right; they are just not shared any more.
    const QByteArray late("late arrival");
    EXPECT_EQ(texts.text(late.constData(), static_cast<int>(late.size())), QStringLiteral("late arrival"));
    // The first text is still found after the store has filled up, so a full store stops taking in
    // new texts and does not drop the old ones.
    EXPECT_EQ(texts.text(first.constData(), static_cast<int>(first.size())).constData(), a.constData());
}

TEST(LargeBuffers, PreparingABufferNeverChangesItsBytes)
{
    // Odd start and length: only the whole pages inside may be advised.
    const size_t size = (size_t{6} << 20) + 123;
    std::vector<char> buffer(size);
    for (size_t i = 0; i < size; ++i) {
        // The pattern repeats every 251 bytes, which does not divide a page size, so a page that
        // was zeroed or swapped with its neighbour would not match.
        buffer[i] = static_cast<char>(i * 31 % 251);
    }
    prepareLargeBuffer(buffer.data() + 1, size - 2);
    prepareLargeBuffer(buffer.data(), 100);  // small: nothing to do
    // A null start must be accepted whatever size comes with it, so a caller may pass on the
    // result of a failed allocation.
    prepareLargeBuffer(nullptr, size);
    for (size_t i = 0; i < size; ++i) {
        ASSERT_EQ(buffer[i], static_cast<char>(i * 31 % 251)) << "byte " << i;
    }
}

// Every page of a prepared buffer is mapped, also past the first slice and in the last, partial one.
TEST(LargeBuffers, EveryPageOfAPreparedBufferIsMapped)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t size = (size_t{13} << 20) + 5 * page;  // more than six slices, the last one short
    void* probe = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    // The request is tried on one spare page first, because a kernel that does not know it answers
    // with an error. Preparation cannot map anything there, and the test is skipped instead of
    // failing.
    const bool offered = ::madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    ::munmap(probe, page);
    if (!offered) {
        GTEST_SKIP() << "this kernel does not map pages ahead on request";
    }
    // Fresh anonymous memory has no pages behind it until they are touched. A vector would not do
    // here, since filling it with zeros maps every page before the call under test.
    void* buffer = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(buffer, MAP_FAILED);
    prepareLargeBuffer(buffer, size);
    // mincore() writes one byte per page, so the length is rounded up. With pages of 4096 bytes
    // that is 3328 + 5 = 3333 entries.
    std::vector<unsigned char> resident((size + page - 1) / page);
    ASSERT_EQ(::mincore(buffer, size, resident.data()), 0);
    for (size_t i = 0; i < resident.size(); ++i) {
        // Only the lowest bit of each byte says whether the page is in memory; the others are
        // reserved and have to be masked off.
        ASSERT_TRUE(resident[i] & 1) << "page " << i << " of " << resident.size();
    }
    ::munmap(buffer, size);
}

// The status is the one required column that forgives its content. Text must match a known name
// exactly, case included; everything else, even NULL or another kind of value, falls back to
// Pending, so a row with a strange status is still listed.
TEST_F(TrackRecordTest, UnknownAnalysisStatusReadsAsPending)
{
    insert(bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));
    struct Case {
        const char* name;
        DbValue stored;
        AnalysisStatus expected;
    };
    const Case cases[] = {
        {"completed", QStringLiteral("completed"), AnalysisStatus::Completed},
        {"failed as UTF-8 bytes", QByteArray("failed"), AnalysisStatus::Failed},
        {"unreachable", QStringLiteral("unreachable"), AnalysisStatus::Unreachable},
        {"done", QStringLiteral("done"), AnalysisStatus::Pending},
        {"empty", QString(QLatin1String("")), AnalysisStatus::Pending},
        {"Completed", QStringLiteral("Completed"), AnalysisStatus::Pending},
        {"NULL", DbValue(), AnalysisStatus::Pending},
        {"integer", qint64(1), AnalysisStatus::Pending},
        {"real", 2.5, AnalysisStatus::Pending},
        {"bytes that are not UTF-8", QByteArray("\xff\xfe", 2), AnalysisStatus::Pending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<Track>> read = fetchWithOverride("analysis_status", c.stored);
        ASSERT_TRUE(read) << read.error().message.toStdString();
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ(read->front().analysisStatus, c.expected);
    }
}

TEST_F(TrackRecordTest, AMeasureThatIsNotAFiniteNumberReadsAsAbsent)
{
    insert(bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));
    // Each column name is paired with a pointer to the member it should fill, so one loop covers
    // all measures and also catches two columns decoded into each other's field.
    const struct {
        const char* column;
        std::optional<double> Track::*field;
    } measures[] = {
        {"lufs_integrated", &Track::lufsIntegrated}, {"lufs_range", &Track::lufsRange},
        {"true_peak", &Track::truePeak},             {"rms_level", &Track::rmsLevel},
        {"crest_factor", &Track::crestFactor},       {"band_low", &Track::bandLow},
        {"band_mid", &Track::bandMid},               {"band_high", &Track::bandHigh},
        {"dev_low", &Track::devLow},                 {"dev_mid", &Track::devMid},
        {"dev_high", &Track::devHigh},               {"bpm", &Track::bpm},
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& measure : measures) {
        SCOPED_TRACE(measure.column);
        // Only the infinities are tried: SQLite turns a NaN into NULL when it is bound, so that
        // case would arrive as an ordinary absent value.
        for (const double stored : {-inf, inf}) {
            const Result<std::vector<Track>> read = fetchWithOverride(measure.column, stored);
            ASSERT_TRUE(read) << read.error().message.toStdString();
            ASSERT_EQ(read->size(), 1u);
            EXPECT_FALSE((read->front().*measure.field).has_value()) << stored;
        }
        // The counterpart to the infinities: a finite value must come through unchanged, and even
        // a negative one is not filtered out for columns such as bpm. -70.5 has an exact binary
        // form, so comparing with == is sound.
        const Result<std::vector<Track>> finite = fetchWithOverride(measure.column, -70.5);
        ASSERT_TRUE(finite && finite->size() == 1u);
        EXPECT_EQ(finite->front().*measure.field, -70.5);
    }
}

TEST_F(TrackRecordTest, OwnWorkReadsAnyNonZeroAsTrue)
{
    insert(bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));
    // Only the first pair spells out its type; the others take it from there. Writing stores just
    // 0 and 1, but 2 and -1 must read as true as well.
    for (const auto& [stored, expected] : {std::pair<qint64, bool>{2, true}, {-1, true}, {0, false}, {1, true}}) {
        const auto read = fetchWithOverride("is_own_work", stored);
        ASSERT_TRUE(read && read->size() == 1u);
        EXPECT_EQ(read->front().isOwnWork, expected) << stored;
    }
}

TEST_F(TrackRecordTest, NullInARequiredColumnFailsTheWholeFetch)
{
    insert(bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));
    // The schema lets these two hold NULL although the record requires them.
    exec("INSERT INTO tracks (id, file_path, star_rating, created_at, updated_at) "
         "VALUES ('B', '/b.mp3', NULL, 'c', 'u')");

    const Result<std::vector<Track>> all = Track::fetchAllLight(db());
    ASSERT_FALSE(all);
    EXPECT_TRUE(isRecordError(all.error(), RecordErrorCode::NullInRequiredColumn)) << all.error().message.toStdString();
    // The message names table and column, so a failed fetch of many rows still points to the place
    // to look.
    EXPECT_TRUE(all.error().message.contains(QStringLiteral("tracks.star_rating")));

    // Here NULL is supplied through the override, so it does not matter whether the table would
    // accept it. analysis_status is not in the list because its NULL reads as Pending, and
    // star_rating is covered by row B above.
    for (const char* column : {"id", "file_path", "play_count", "analysis_attempts", "is_own_work",
                               "created_at", "updated_at"}) {
        SCOPED_TRACE(column);
        const auto read = fetchWithOverride(column, DbValue());
        ASSERT_FALSE(read);
        EXPECT_TRUE(isRecordError(read.error(), RecordErrorCode::NullInRequiredColumn));
    }
}

TEST_F(TrackRecordTest, MissingOrUnreadableColumnsAreTypedErrors)
{
    insert(fullTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));

    // An optional column that is not selected reads as absent.
    SQLite::Statement partial(db(), "SELECT id, file_path, star_rating, play_count, analysis_status, "
                                    "analysis_attempts, is_own_work, created_at, updated_at FROM tracks");
    const auto minimal = fetchRecords<Track>(partial);
    ASSERT_TRUE(minimal && minimal->size() == 1u) << (minimal ? "" : minimal.error().message.toStdString());
    EXPECT_FALSE(minimal->front().title);
    EXPECT_EQ(minimal->front().analysisStatus, AnalysisStatus::Completed);

    // A required one that is not selected fails.
    SQLite::Statement noStatus(db(), "SELECT id, file_path, star_rating, play_count, analysis_attempts, "
                                     "is_own_work, created_at, updated_at FROM tracks");
    const auto missing = fetchRecords<Track>(noStatus);
    ASSERT_FALSE(missing);
    // A column that is not in the result is a mistake in the query and fails even for the status,
    // whose stored values never fail to read.
    EXPECT_TRUE(isRecordError(missing.error(), RecordErrorCode::MissingColumn));

    // A value of the wrong kind fails instead of reading as something else.
    const auto textYear = fetchWithOverride("year", QStringLiteral("nineteen"));
    ASSERT_FALSE(textYear);
    EXPECT_TRUE(isRecordError(textYear.error(), RecordErrorCode::UnreadableValue));
    // Numbers convert only when nothing is lost: 2020.5 cannot become an integer year, while
    // 2020.0 can, and the integer 128 fits a floating point bpm.
    const auto fractionalYear = fetchWithOverride("year", 2020.5);
    ASSERT_FALSE(fractionalYear);
    EXPECT_TRUE(isRecordError(fractionalYear.error(), RecordErrorCode::UnreadableValue));
    const auto wholeRealYear = fetchWithOverride("year", 2020.0);
    ASSERT_TRUE(wholeRealYear);
    EXPECT_EQ(wholeRealYear->front().year, 2020);
    const auto integerBpm = fetchWithOverride("bpm", qint64(128));
    ASSERT_TRUE(integerBpm);
    EXPECT_EQ(integerBpm->front().bpm, 128.0);
}

TEST_F(TrackRecordTest, EngineErrorsAreSqliteErrors)
{
    // With the table gone, no statement on it can be prepared, so fetch and insert both fail in
    // the engine before any row is decoded.
    exec("DROP TABLE playlist_tracks; DROP TABLE track_tags; DROP TABLE submissions; DROP TABLE tracks");
    const auto all = Track::fetchAllLight(db());
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().domain, kSqliteDomain);
    EXPECT_FALSE(bareTrack(QStringLiteral("A"), QStringLiteral("/a")).insert(db()));
}

TEST_F(TrackRecordTest, InsertOfADuplicatePathFails)
{
    insert(bareTrack(QStringLiteral("A"), QStringLiteral("/a.mp3")));
    // The id is new and only the path repeats, so it is the path that the table keeps unique. An
    // insert reports the clash and does not replace the older row.
    const Result<void> again = bareTrack(QStringLiteral("B"), QStringLiteral("/a.mp3")).insert(db());
    ASSERT_FALSE(again);
    // SQLite's extended code for a broken unique rule is 2067, whose low byte is 19. Comparing the
    // primary code works whichever of the two the error carries.
    EXPECT_EQ(primarySqliteCode(again.error()), 19);  // SQLITE_CONSTRAINT
}

TEST_F(TrackRecordTest, HeavyBatchKeepsTheOrderOfTheIds)
{
    for (const char* id : {"a", "b", "c"}) {
        insert(fullTrack(QLatin1String(id), QStringLiteral("/music/%1.flac").arg(QLatin1String(id))));
    }
    // The request has an unknown id in the middle and b twice. The result follows the request and
    // not the table: x is left out without a gap and b appears both times, giving b, a, b.
    const std::vector<TrackId> ids = {TrackId{QStringLiteral("b")}, TrackId{QStringLiteral("x")},
                                      TrackId{QStringLiteral("a")}, TrackId{QStringLiteral("b")}};
    const std::vector<Track> tracks = Track::fetchHeavyColumnsBatch(pool(), ids).result();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].id.value, QStringLiteral("b"));
    EXPECT_EQ(tracks[1].id.value, QStringLiteral("a"));
    EXPECT_EQ(tracks[2].id.value, QStringLiteral("b"));
    EXPECT_TRUE(tracks[1].fileBookmark && tracks[1].waveformPeaks && tracks[1].bandSpectrum);
    EXPECT_TRUE(Track::fetchHeavyColumnsBatch(pool(), {}).result().empty());

    const std::optional<Track> one = Track::fetchHeavyColumns(pool(), TrackId{QStringLiteral("c")}).result();
    ASSERT_TRUE(one);
    // Despite the name, the single fetch returns the complete record, heavy and light fields
    // together.
    expectSameRecord(*one, fullTrack(QStringLiteral("c"), QStringLiteral("/music/c.flac")));
    EXPECT_FALSE(Track::fetchHeavyColumns(pool(), TrackId{QStringLiteral("x")}).result());
}

TEST_F(TrackRecordTest, HeavyFetchFailuresAreLoggedAndGiveNothing)
{
    exec("DROP TABLE playlist_tracks; DROP TABLE track_tags; DROP TABLE submissions; DROP TABLE tracks");
    // An empty list does not touch the database, which would fail here.
    const auto empty = Track::fetchCompleteBatch(db(), {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // The same call with one id does reach the database and fails, which shows that the empty list
    // above succeeded only because it was answered early.
    EXPECT_FALSE(Track::fetchCompleteBatch(db(), {TrackId{QStringLiteral("a")}}));

    // Capturing starts after the direct calls, so the counts below belong to the three pool calls
    // alone. Those return plain values with no error in them, which makes the log the only place
    // where a failure can be told from an empty result.
    const LogCapture log;
    EXPECT_TRUE(Track::fetchHeavyColumnsBatch(pool(), {TrackId{QStringLiteral("a")}}).result().empty());
    EXPECT_FALSE(Track::fetchHeavyColumns(pool(), TrackId{QStringLiteral("a")}).result());
    EXPECT_FALSE(Track::loadBookmark(pool(), TrackId{QStringLiteral("a")}));

    const QStringList database = log.messages(QStringLiteral("database"));
    // Two messages, not three: loadBookmark reports under its own category, checked further down.
    ASSERT_EQ(database.size(), 2);
    EXPECT_TRUE(database[0].startsWith(QStringLiteral("track_fetch_heavy_batch: "))) << database[0].toStdString();
    EXPECT_TRUE(database[1].startsWith(QStringLiteral("track_fetch_heavy: "))) << database[1].toStdString();
    const QStringList bookmarks = log.messages(QStringLiteral("bookmarks"));
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_TRUE(bookmarks[0].startsWith(QStringLiteral("Failed to load bookmark for a: "))) << bookmarks[0].toStdString();
    EXPECT_EQ(log.levelOf(QStringLiteral("bookmarks"), bookmarks[0]), QStringLiteral("error"));
}

TEST_F(TrackRecordTest, HeavyBatchFailsWholeWhenOneRowCannotBeRead)
{
    insert(fullTrack(QStringLiteral("a"), QStringLiteral("/a")));
    // play_count is set to NULL explicitly, which the table accepts and the record does not.
    exec("INSERT INTO tracks (id, file_path, play_count, created_at, updated_at) VALUES ('b', '/b', NULL, 'c', 'u')");
    const std::vector<TrackId> ids = {TrackId{QStringLiteral("a")}, TrackId{QStringLiteral("b")}};
    const auto batch = Track::fetchCompleteBatch(db(), ids);
    ASSERT_FALSE(batch);
    EXPECT_TRUE(isRecordError(batch.error(), RecordErrorCode::NullInRequiredColumn));
    // The pool variant turns the failure into an empty list and does not hand out the readable row
    // a, so a caller never mistakes part of a batch for the whole.
    EXPECT_TRUE(Track::fetchHeavyColumnsBatch(pool(), ids).result().empty());
}

TEST_F(TrackRecordTest, LoadBookmark)
{
    const Track full = fullTrack(QStringLiteral("A"), QStringLiteral("/a.flac"));
    insert(full);
    insert(bareTrack(QStringLiteral("B"), QStringLiteral("/b.flac")));
    const LogCapture log;
    EXPECT_EQ(Track::loadBookmark(pool(), full.id), full.fileBookmark);
    // B has a row without a bookmark and C has no row at all; the caller gets nullopt for both and
    // cannot tell them apart.
    EXPECT_EQ(Track::loadBookmark(pool(), TrackId{QStringLiteral("B")}), std::nullopt);
    EXPECT_EQ(Track::loadBookmark(pool(), TrackId{QStringLiteral("C")}), std::nullopt);
    // A missing row or value is no failure.
    EXPECT_TRUE(log.messages(QStringLiteral("bookmarks")).isEmpty());
}

TEST(TrackDerivedValues, BandSpectrumValues)
{
    struct Case {
        const char* text;  // nullptr: absent
        bool valid;
    };
    // Valid means a JSON array of exactly ten numbers. Nine or eleven entries, a numeric string, a
    // null, an object or broken text make the whole value absent; there is no partial result.
    const Case cases[] = {
        {"[1,2,3,4,5,6,7,8,9,10]", true},
        {"[0.5,-1.25,3,4,5,6,7,8,9,1e2]", true},
        {"[1,2,3,4,5,6,7,8,9]", false},
        {"[1,2,3,4,5,6,7,8,9,10,11]", false},
        {"", false},
        {"{\"a\":1}", false},
        {"[1,2,3,4,5,6,7,8,9,\"10\"]", false},
        {"[1,2,3,4,5,6,7,8,9,null]", false},
        {"[1,2,3", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "absent");
        Track t;
        // A null pointer leaves the field unset, while the empty text sets it, so these are two
        // separate inputs that must both give no values.
        if (c.text) {
            t.bandSpectrum = QString::fromLatin1(c.text);
        }
        EXPECT_EQ(t.bandSpectrumValues().has_value(), c.valid);
    }
    Track t;
    t.bandSpectrum = QStringLiteral("[0.5,-1.25,3,4,5,6,7,8,9,1e2]");
    const auto values = t.bandSpectrumValues();
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[0], 0.5);
    EXPECT_EQ((*values)[1], -1.25);
    EXPECT_EQ((*values)[9], 100.0);
}

TEST(TrackDerivedValues, BpmText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A whole number is shown without decimals and any other with one. The choice is made before
    // rounding, which is why 127.96 becomes 128.0 and not 128. 1e20 lies beyond the 64-bit integer
    // range, so formatting must not pass through such an integer. Zero counts as a value; absent,
    // NaN and infinite show the dash.
    const std::pair<std::optional<double>, QString> cases[] = {
        {std::nullopt, QStringLiteral("–")}, {128.0, QStringLiteral("128")},
        {127.5, QStringLiteral("127.5")},    {0.0, QStringLiteral("0")},
        {127.96, QStringLiteral("128.0")},   {-3.0, QStringLiteral("-3")},
        {1e20, QStringLiteral("100000000000000000000")}, {nan, QStringLiteral("–")},
        {inf, QStringLiteral("–")}, {-inf, QStringLiteral("–")},
    };
    for (const auto& [bpm, expected] : cases) {
        Track t;
        t.bpm = bpm;
        EXPECT_EQ(t.bpmText(), expected) << (bpm ? *bpm : -1);
    }
}

TEST(TrackDerivedValues, DurationText)
{
    // Seconds are cut off, not rounded, so 59.9 stays at 0:59. Minutes are not split into hours:
    // 3725 = 62 * 60 + 5 gives 62:05. Unlike the bpm text, zero and negative values show the dash
    // too.
    const std::pair<std::optional<double>, QString> cases[] = {
        {std::nullopt, QStringLiteral("–")}, {0.0, QStringLiteral("–")},
        {-3.0, QStringLiteral("–")},         {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("–")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("–")},
        {59.9, QStringLiteral("0:59")},      {60.0, QStringLiteral("1:00")},
        {185.0, QStringLiteral("3:05")},     {3725.0, QStringLiteral("62:05")},
    };
    for (const auto& [seconds, expected] : cases) {
        Track t;
        t.durationSeconds = seconds;
        EXPECT_EQ(t.durationText(), expected) << (seconds ? *seconds : -1);
    }
}

TEST(TrackDerivedValues, CamelotSortKey)
{
    // Different spellings of a key end in one code, so G#m and 1A sort together. The number is
    // padded to two digits because the key is compared as text, where 2A would otherwise follow
    // 10A. A lone C gives no code, just like an absent key.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("G#m"), QStringLiteral("01A")}, {QStringLiteral("1A"), QStringLiteral("01A")},
        {QStringLiteral("Am"), QStringLiteral("08A")},  {QStringLiteral("E major"), QStringLiteral("12B")},
        {QStringLiteral("10b"), QStringLiteral("10B")}, {QStringLiteral("C"), QString()},
        {std::nullopt, QString()},
    };
    for (const auto& [key, expected] : cases) {
        Track t;
        t.musicalKey = key;
        EXPECT_EQ(t.camelotSortKey(), expected) << key.value_or(QStringLiteral("absent")).toStdString();
    }
}

TEST(TrackDerivedValues, FileType)
{
    // The type is what follows the last dot of the file name, in capitals. A dot in a directory
    // name does not count, and a name that ends in a dot has no type.
    const std::pair<const char*, const char*> cases[] = {
        {"/music/Track.final.wav", "WAV"}, {"/music/a.flac", "FLAC"}, {"/music/Track", ""},
        {"/music.d/Track", ""},            {"/music/Track.", ""},      {"/music/x.Mp3", "MP3"},
    };
    for (const auto& [path, expected] : cases) {
        Track t;
        t.filePath = QString::fromLatin1(path);
        EXPECT_EQ(t.fileType(), QLatin1String(expected)) << path;
    }
}

TEST(TrackDerivedValues, SortKeysOfAbsentFields)
{
    Track measured;
    measured.lufsIntegrated = -30.0;
    Track unmeasured;
    EXPECT_LT(unmeasured.lufsIntegratedSortKey(), measured.lufsIntegratedSortKey());
    EXPECT_EQ(unmeasured.crestFactorSortKey(), -1000.0);
    // Year and bpm fall back to 0, so a track without a bpm sorts together with one whose bpm is
    // stored as 0.
    EXPECT_EQ(unmeasured.yearSortKey(), 0);
    EXPECT_EQ(unmeasured.bpmSortKey(), 0.0);
    EXPECT_EQ(unmeasured.titleSortKey(), QString());
}

TEST(SplitCommaList, TrimsAndDropsEmptyPieces)
{
    // Blanks are removed at the ends of a piece only, so the one inside Deep House stays. Pieces
    // that are empty after trimming are dropped, which also covers the blanks after the last
    // comma.
    EXPECT_EQ(splitCommaList(QStringLiteral(" House,, Deep House, Techno,  ")),
              (QStringList{QStringLiteral("House"), QStringLiteral("Deep House"), QStringLiteral("Techno")}));
    EXPECT_EQ(splitCommaList(QStringLiteral(",,,")), QStringList());
    EXPECT_EQ(splitCommaList(std::nullopt), QStringList());
    // Repeats are kept in their order; a caller who needs unique entries has to remove them.
    EXPECT_EQ(splitCommaList(QStringLiteral("Techno, Techno")),
              (QStringList{QStringLiteral("Techno"), QStringLiteral("Techno")}));
    EXPECT_EQ(splitCommaList(QStringLiteral("Drum\n,\tBass ")), (QStringList{QStringLiteral("Drum"), QStringLiteral("Bass")}));
}

}  // namespace
}  // namespace quelto::storage
