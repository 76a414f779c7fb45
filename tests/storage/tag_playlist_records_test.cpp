/*
 * Checks the records for tags, playlists and the two tables that link them to tracks. The fixture
 * inserts two tracks, because link rows cannot exist without them, and each test adds the tags or
 * playlists it needs before linking. Records are written, fetched and compared whole; hand-written
 * queries then change the column order, drop a column or substitute NULL to show how the readers
 * find columns and report bad rows.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "storage/playlist_records.h"
#include "storage/tag_records.h"
#include "storage/storage_error.h"
#include "support/record_fixture.h"

namespace quelto::storage {
namespace {

class TagPlaylistRecordsTest : public RecordTest {
protected:
    TagPlaylistRecordsTest()
    {
        // Supplies the track side of the foreign keys in track_tags and playlist_tracks.
        EXPECT_TRUE(bareTrack(QStringLiteral("T1"), QStringLiteral("/1.wav")).insert(db()));
        EXPECT_TRUE(bareTrack(QStringLiteral("T2"), QStringLiteral("/2.wav")).insert(db()));
    }

    static Tag tag(const char* id, const char* name)
    {
        // The name is decoded as UTF-8 because the tests use letters such as ä; read as Latin-1,
        // that letter would become two characters.
        return Tag{TagId{QLatin1String(id)}, QString::fromUtf8(name), QStringLiteral("2026-01-01T00:00:00Z")};
    }

    // Without a parent the playlist is top level. With one, that parent must already be stored
    // when the result is inserted.
    static Playlist playlist(const char* id, std::optional<PlaylistId> parent = std::nullopt)
    {
        Playlist p;
        p.id = PlaylistId{QLatin1String(id)};
        p.name = QStringLiteral("Warm-up");
        p.kind = QLatin1String(Playlist::kManualKind);
        p.parentId = std::move(parent);
        p.sortOrder = 3;
        p.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
        p.updatedAt = QStringLiteral("2026-01-02T00:00:00Z");
        return p;
    }
};

TEST_F(TagPlaylistRecordsTest, TagsRoundTripAndUpdate)
{
    const Tag warm = tag("G1", "Wärm");
    ASSERT_TRUE(warm.insert(db()));
    const auto read = Tag::fetchOne(db(), warm.id);
    ASSERT_TRUE(read && *read);
    expectSameRecord(**read, warm);

    // Names are unique without regard to ASCII case.
    const Result<void> clash = tag("G2", "wäRM").insert(db());
    // "Wärm" and "wäRM" differ only in ASCII letters. SQLite's NOCASE folds those alone, which is
    // why the ä is the same in both.
    ASSERT_FALSE(clash);
    // Compares the primary code: the unique violation 2067 reduces to its low byte, 19.
    EXPECT_EQ(primarySqliteCode(clash.error()), 19);  // SQLITE_CONSTRAINT

    Tag renamed = warm;
    renamed.name = QStringLiteral("Peak");
    ASSERT_TRUE(renamed.update(db()));
    // The clashing insert failed, so the table holds one row and front() is the renamed tag.
    expectSameRecord(Tag::fetchAll(db())->front(), renamed);

    // An update that matches no row is an error, not a silent success.
    const Result<void> missing = tag("nope", "x").update(db());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(isRecordError(missing.error(), RecordErrorCode::NotFound));
}

TEST_F(TagPlaylistRecordsTest, TagWithNullNameCannotBeRead)
{
    ASSERT_TRUE(tag("G1", "Warm").insert(db()));
    // The table's NOT NULL rule prevents storing such a row, so the query returns ?1 as the name;
    // left unbound, the parameter is NULL.
    SQLite::Statement statement(db(), selectWithOverride(Tag::columns(), "tags", QStringLiteral("name")));
    const auto read = fetchRecords<Tag>(statement);
    ASSERT_FALSE(read);
    EXPECT_TRUE(isRecordError(read.error(), RecordErrorCode::NullInRequiredColumn));
}

TEST_F(TagPlaylistRecordsTest, LinkRecordsReadTheSameInAnyColumnOrder)
{
    ASSERT_TRUE(tag("G1", "Warm").insert(db()));
    const TrackTag link{TrackId{QStringLiteral("T2")}, TagId{QStringLiteral("G1")}};
    ASSERT_TRUE(link.insert(db()));
    // The pair of track and tag is the primary key, so the second insert is refused.
    EXPECT_FALSE(link.insert(db()));  // a track carries a tag once

    ASSERT_TRUE(playlist("P1").insert(db()));
    const PlaylistTrack entry{PlaylistId{QStringLiteral("P1")}, TrackId{QStringLiteral("T1")}, 7,
                              QStringLiteral("2026-01-03T00:00:00Z")};
    ASSERT_TRUE(entry.insert(db()));

    // Both columns hold text ids, so a reader going by position would swap them without an error.
    // Getting the same link back shows that columns are matched by name.
    SQLite::Statement tagsReversed(db(), "SELECT tag_id, track_id FROM track_tags");
    const auto links = fetchRecords<TrackTag>(tagsReversed);
    ASSERT_TRUE(links && links->size() == 1u);
    expectSameRecord(links->front(), link);
    expectSameRecord(TrackTag::fetchAll(db())->front(), link);

    // Places added_at where playlist_id normally stands and moves position to third, so reading by
    // position would mix up the values.
    SQLite::Statement entriesShuffled(db(), "SELECT added_at, track_id, position, playlist_id FROM playlist_tracks");
    const auto entries = fetchRecords<PlaylistTrack>(entriesShuffled);
    ASSERT_TRUE(entries && entries->size() == 1u);
    expectSameRecord(entries->front(), entry);
    expectSameRecord(PlaylistTrack::fetchAll(db())->front(), entry);
}

TEST_F(TagPlaylistRecordsTest, PlaylistOptionalsAreNullWhenAbsent)
{
    const Playlist top = playlist("P1");
    ASSERT_TRUE(top.insert(db()));
    // quote() turns NULL into the text NULL. Without it, || with a NULL operand would give NULL
    // and say nothing about which column was absent.
    EXPECT_EQ(queryText("SELECT quote(parent_id) || quote(deleted_at) FROM playlists"), "NULLNULL");
    const auto read = Playlist::fetchOne(db(), top.id);
    ASSERT_TRUE(read && *read);
    EXPECT_FALSE((*read)->parentId);
    EXPECT_FALSE((*read)->deletedAt);
    // Writes back exactly what was read, to show that absent optionals remain NULL through an
    // update too.
    ASSERT_TRUE((*read)->update(db()));
    EXPECT_EQ(queryText("SELECT quote(parent_id) || quote(deleted_at) FROM playlists"), "NULLNULL");

    Playlist child = playlist("P2", top.id);
    child.deletedAt = QStringLiteral("2026-03-01T00:00:00Z");
    ASSERT_TRUE(child.insert(db()));
    const auto childRead = Playlist::fetchOne(db(), child.id);
    ASSERT_TRUE(childRead && *childRead);
    expectSameRecord(**childRead, child);
    // The child has deletedAt set and is still counted, so fetchAll returns soft-deleted playlists
    // as well.
    EXPECT_EQ(Playlist::fetchAll(db())->size(), 2u);
}

TEST_F(TagPlaylistRecordsTest, PlaylistRequiredColumnsMustBeThere)
{
    ASSERT_TRUE(playlist("P1").insert(db()));
    // Leaves kind out of the query altogether. That must be reported as MissingColumn, distinct
    // from the NullInRequiredColumn error for a column that is present but NULL.
    SQLite::Statement noKind(db(), "SELECT id, name, sort_order, created_at, updated_at FROM playlists");
    const auto read = fetchRecords<Playlist>(noKind);
    ASSERT_FALSE(read);
    EXPECT_TRUE(isRecordError(read.error(), RecordErrorCode::MissingColumn));
}

}  // namespace
}  // namespace quelto::storage
