/*
 * Runs batch metadata edits through the view model and checks the count they return, the rows in
 * SQLite and the lists the model shows. A call names track ids, a keep, set or clear decision for
 * label, genre, year and mix type, and tags to add or remove. The result is the number of tracks
 * edited, or 0 when nothing was to do or the edit failed. The fixture stores three tracks and
 * loads them first, since the tests compare the published lists with the stored rows.
 */
#include <QSignalSpy>

#include <SQLiteCpp/Database.h>

#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;
using Text = BatchFieldDecision<QString>;
using Year = BatchFieldDecision<qint64>;

// Update stamp the three tracks start with; a row that still has it was not edited. Several
// queries spell the same text out, so they must change together.
constexpr const char* kOld = "2026-01-01T00:00:00Z";

class BatchMetadata : public LibraryEditTest {
protected:
    void SetUp() override
    {
        // The ids sort as a, b, c, which is the order of the joined texts the tests expect.
        for (const char* id : {"a", "b", "c"}) {
            insertTrack(q(id), AnalysisStatus::Completed, [id](Track& t) {
                t.label = QStringLiteral("Label %1").arg(QString::fromUtf8(id));
                t.genre = QStringLiteral("House");
                t.year = 2020;
                t.mixType = QStringLiteral("Original Mix");
                t.updatedAt = QString::fromUtf8(kOld);
            });
        }
        await(model->reloadTracks());
    }

    // Whatever a test leaves out defaults to keep or to an empty list, so a call shows just the
    // change under test.
    qint64 apply(const QStringList& ids, Text label, Text genre = Text::keep(), Year year = Year::keep(),
                 Text mixType = Text::keep(), const QStringList& add = {}, const QStringList& remove = {})
    {
        return await(model->applyBatchMetadata(ids, label, genre, year, mixType, add, remove));
    }
    qint64 tagOnly(const QStringList& ids, const QStringList& add, const QStringList& remove = {})
    {
        return apply(ids, Text::keep(), Text::keep(), Year::keep(), Text::keep(), add, remove);
    }
    // group_concat skips NULL, so IFNULL is needed to give a cleared label its place in the text.
    std::string labels() { return queryText("SELECT group_concat(IFNULL(label, 'NULL'), '|') FROM (SELECT label FROM tracks ORDER BY id)"); }
};

TEST_F(BatchMetadata, FieldsAreSetClearedOrKept)
{
    QSignalSpy reset(&model->tracks(), &QAbstractItemModel::modelReset);
    // The repeated id a counts once, hence 2, and the label is stored without its outer blanks and
    // line break.
    EXPECT_EQ(apply({q("a"), q("b"), q("a")}, Text::set(q("  Night Owl \n")), Text::clear(), Year::set(2025),
                    Text::keep()),
              2);
    EXPECT_EQ(labels(), "Night Owl|Night Owl|Label c");
    EXPECT_EQ(queryText("SELECT group_concat(IFNULL(genre, 'NULL'), '|') FROM (SELECT genre FROM tracks ORDER BY id)"),
              "NULL|NULL|House");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE year = 2025"), 2);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE mix_type = 'Original Mix'"), 3);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE updated_at = '2026-01-01T00:00:00Z'"), 1);
    // Only the edited rows were republished, in place.
    EXPECT_EQ(model->tracks().find(q("a"))->label, q("Night Owl"));
    EXPECT_FALSE(model->tracks().find(q("b"))->genre.has_value());
    EXPECT_EQ(reset.count(), 0);

    // Text that is blank after trimming is stored as NULL, as if it had been cleared.
    EXPECT_EQ(apply({q("c")}, Text::set(q("   ")), Text::keep(), Year::clear()), 1);
    EXPECT_EQ(labels(), "Night Owl|Night Owl|NULL");
    EXPECT_EQ(queryText("SELECT year FROM tracks WHERE id = 'c'"), "");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0);  // a label text creates no label
}

// The edited tracks' entries, live or in Recently Deleted, take what was stored as a read of
// their rows gives it (trimmed and cleared texts, the year, the update time); the rest stay.
TEST_F(BatchMetadata, EditedEntriesEqualTheStoredRows)
{
    // The row is changed in SQL, without the model, so the reload is needed to move it to the
    // trashed list.
    exec("UPDATE tracks SET deleted_at = '2026-03-01T00:00:00Z' WHERE id = 'c'");
    await(model->reloadTracks());
    ASSERT_TRUE(model->trashedTracks().find(q("c")));
    // Encoded before the edit, so that the last check covers all encoded values of b, not just its
    // label.
    const std::vector<storage::DbValue> untouched = model->tracks().find(q("b"))->encode();

    EXPECT_EQ(apply({q("a"), q("c")}, Text::set(q(" Night Owl\t")), Text::clear(), Year::set(1999),
                    Text::set(q("Dub "))),
              2);
    const auto stored = library.pool().read([](SQLite::Database& db) {
        return Track::fetchLightByIds(db, {storage::TrackId{q("a")}, storage::TrackId{q("c")}});
    });
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    for (const Track& row : *stored) {
        // deletedAt decides the list: a is looked up among the live tracks, c among the trashed
        // ones.
        const Track* listed = row.deletedAt ? model->trashedTracks().find(row.id.value)
                                            : model->tracks().find(row.id.value);
        ASSERT_TRUE(listed) << row.id.value.toStdString();
        EXPECT_EQ(listed->encode(), row.encode()) << row.id.value.toStdString();
        EXPECT_EQ(listed->label, q("Night Owl"));
        // The encoded rows are equal, so this also proves that the stored stamp moved.
        EXPECT_NE(listed->updatedAt, q(kOld));
    }
    EXPECT_EQ(model->tracks().find(q("b"))->encode(), untouched);
}

TEST_F(BatchMetadata, NothingToDoWritesNothing)
{
    QSignalSpy tags(model.get(), &LibraryViewModel::tagsChanged);
    EXPECT_EQ(apply({}, Text::set(q("X"))), 0);
    EXPECT_EQ(apply({q("a")}, Text::keep()), 0);
    // In both lists after normalising: neither added nor removed.
    EXPECT_EQ(tagOnly({q("a")}, {q("Dub"), q(" dub")}, {q("DUB")}), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE updated_at != '2026-01-01T00:00:00Z'"), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 0);
    EXPECT_EQ(tags.count(), 0);
}

TEST_F(BatchMetadata, TagsAreAddedOnceAndReuseStoredNames)
{
    await(model->addTag(q("House"), q("c")));  // stored as "house"
    exec("UPDATE tags SET name = 'House'");     // a name stored by an older version, capitalised
    // Matching ignores case and outer blanks: HOUSE finds the stored House, and Deep and deep
    // become one new tag.
    EXPECT_EQ(tagOnly({q("a"), q("b")}, {q("HOUSE "), q("Deep"), q("deep")}), 2);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 2);
    // c has one link from the setup, and a and b have two each: 1 + 2 * 2 = 5.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 5);
    // These are a and b; the single addTag above left the stamp of c as it was.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE updated_at != '2026-01-01T00:00:00Z'"), 2);
    EXPECT_EQ(model->tagsForTrack(q("a")).size(), 2u);
    expectConsistent();
}

TEST_F(BatchMetadata, RemovingATagFromItsLastTracksDeletesIt)
{
    tagOnly({q("a"), q("b")}, {q("gone")});
    tagOnly({q("c")}, {q("kept")});
    tagOnly({q("a")}, {q("kept")});
    // gone loses both its links and is deleted, while kept loses the one from a and lives on
    // through c.
    EXPECT_EQ(tagOnly({q("a"), q("b")}, {}, {q("GONE"), q("kept"), q("never-made")}), 2);
    EXPECT_EQ(queryText("SELECT group_concat(name) FROM tags"), "kept");
    EXPECT_EQ(model->tagsForTrack(q("a")).size(), 0u);
    EXPECT_EQ(model->tagsForTrack(q("c")).size(), 1u);
    expectConsistent();

    // A name that matches no tag still stamps the tracks.
    exec("UPDATE tracks SET updated_at = '2026-01-01T00:00:00Z'");
    EXPECT_EQ(tagOnly({q("a")}, {}, {q("never-made")}), 1);
    EXPECT_NE(queryText("SELECT updated_at FROM tracks WHERE id = 'a'"), kOld);
}

TEST_F(BatchMetadata, AnEditThatCannotLandWholeChangesNothing)
{
    // Fields alone: an unknown id is counted and harmless.
    EXPECT_EQ(apply({q("a"), q("ghost")}, Text::set(q("X"))), 2);

    storage::LogCapture log;
    QSignalSpy tags(model.get(), &LibraryViewModel::tagsChanged);
    // With tags, the unknown id fails the link and the whole edit rolls back.
    EXPECT_EQ(apply({q("a"), q("b"), q("ghost")}, Text::set(q("Y")), Text::keep(), Year::keep(), Text::keep(),
                    {q("new")}),
              0);
    EXPECT_EQ(log.messages(q("database")).filter(q("batch_metadata_update")).size(), 1);
    // a still has X from the first edit, so the rollback covers the second edit alone.
    EXPECT_EQ(labels(), "X|Label b|Label c");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 0);
    EXPECT_EQ(model->tracks().find(q("b"))->label, q("Label b"));
    EXPECT_EQ(tags.count(), 0);
    expectConsistent();
}

TEST_F(BatchMetadata, LargeSelectionsLandWholeInChunkedStatements)
{
    // The recursive query yields 0 to 1299, so 1300 rows; the four-digit padding must match the
    // ids built in the loop below.
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1299)\n"
         "INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at)\n"
         "SELECT printf('bulk%04d', i), printf('/m/%d.wav', i), 'completed', '2026-02-01T00:00:00Z',\n"
         "       '2026-02-01T00:00:00Z' FROM n");
    await(model->reloadTracks());
    QStringList ids;
    for (int i = 0; i < 1300; ++i) {
        ids << QStringLiteral("bulk%1").arg(i, 4, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(apply(ids, Text::set(q("Bulk")), Text::keep(), Year::keep(), Text::keep(), {q("bulk")}), 1300);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE label = 'Bulk'"), 1300);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 1300);
    EXPECT_EQ(model->tracks().find(q("bulk1299"))->label, q("Bulk"));

    // One failing row late in the list undoes every chunk before it.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 'bulk1250' BEGIN SELECT RAISE(ABORT, 'no'); END");
    // bulk1250 is the 1251st of the 1300 ids. Its abort must undo both halves of the edit, the new
    // label and the removal of the tag.
    EXPECT_EQ(apply(ids, Text::set(q("Again")), Text::keep(), Year::keep(), Text::keep(), {}, {q("bulk")}), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE label = 'Again'"), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 1300);
}

}  // namespace
}  // namespace quelto::library::test
