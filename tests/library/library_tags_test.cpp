/*
 * Runs tag adds, removals and deletions through the library view model and checks the outcome both
 * in what the model publishes and in the tables behind it. Three live tracks, a, b and c, are
 * inserted before each test. Every write is awaited, so the lines after it see its final state.
 * Log captures and signal spies tell a write that failed from one that had nothing to do.
 */
#include <QSignalSpy>

#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::library::test {
namespace {

class LibraryTags : public LibraryEditTest {
protected:
    void SetUp() override { insertLiveTracks({q("a"), q("b"), q("c")}); }

    // Keeps the order in which the model returns the tags, so comparing the result with a list
    // checks the sorting too.
    QStringList tagNamesOf(const char* trackId) const
    {
        QStringList names;
        for (const storage::Tag& tag : model->tagsForTrack(q(trackId))) {
            names << tag.name;
        }
        return names;
    }
    // The name is pasted into the SQL unescaped, so it must not hold a single quote, and it has to
    // be given in its stored, lower-cased form.
    QString tagId(const char* name) { return QString::fromStdString(queryText(std::string("SELECT id FROM tags WHERE name = '") + name + "'")); }
};

TEST_F(LibraryTags, NamesAreStoredTrimmedAndLowerCasedAndReusedWhateverTheirCase)
{
    await(model->addTag(q("  Deep House\n"), q("a")));
    await(model->addTag(q("DEEP HOUSE"), q("b")));
    // Non-ASCII letters are folded by the name itself, not by the database's collation.
    await(model->addTag(q("\u00c9LAN"), q("a")));
    await(model->addTag(q("\u00e9lan "), q("c")));
    // Typed in capitals, a Greek word ends in the final sigma, as "Οδος" does: one tag.
    await(model->addTag(q("ΟΔΟΣ"), q("a")));
    await(model->addTag(q("Οδος"), q("b")));
    // Here the sigma ends a word in the middle of the name, before a hyphen. It must become the
    // final form there as well, not just at the end of the whole text.
    await(model->addTag(q("ΤΕΧΝΟ ΟΔΟΣ-ΝΥΞ"), q("c")));

    // Seven adds leave four tags, because three of them (DEEP HOUSE, the second élan and Οδος)
    // resolve to a tag that already exists.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 4);
    EXPECT_EQ(tagNamesOf("a"), (QStringList{q("deep house"), q("\u00e9lan"), q("οδος")}));
    EXPECT_EQ(tagNamesOf("b"), (QStringList{q("deep house"), q("οδος")}));
    EXPECT_EQ(tagNamesOf("c"), (QStringList{q("\u00e9lan"), q("τεχνο οδος-νυξ")}));
    EXPECT_EQ(model->trackCountForTag(tagId("deep house")), 2);
    EXPECT_EQ(model->trackCountForTag(tagId("\u00e9lan")), 2);
    EXPECT_EQ(model->trackCountForTag(q("no-such-tag")), 0);
    expectConsistent();
}

// A tag an earlier version stored with a plain sigma at a word's end keeps its name, and the
// word typed in capitals or as a Greek writer writes it names that tag.
TEST_F(LibraryTags, ATagStoredWithAPlainSigmaStillResolves)
{
    exec("INSERT INTO tags (id, name, created_at) VALUES ('OLD', 'οδοσ', '2025-01-01T00:00:00Z')");
    await(model->addTag(q("ΟΔΟΣ"), q("a")));
    await(model->addTag(q("οδος"), q("b")));
    // Lower-casing either input gives a final sigma, which differs from the stored text. A lookup
    // by that form alone would add a second row and make this 2.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 1);
    EXPECT_EQ(tagNamesOf("a"), QStringList{q("οδοσ")});
    EXPECT_EQ(tagNamesOf("b"), QStringList{q("οδοσ")});
    EXPECT_EQ(model->trackCountForTag(q("OLD")), 2);
}

TEST_F(LibraryTags, BlankNamesChangeNothing)
{
    storage::LogCapture log;
    QSignalSpy changed(model.get(), &LibraryViewModel::tagsChanged);
    for (const char* blank : {"", "   ", "\n\t "}) {
        await(model->addTag(q(blank), q("a")));
    }
    // No row, no signal and no log entry: a blank name is ignored, not reported as a failed write.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(log.messages(q("database")).isEmpty());
}

TEST_F(LibraryTags, AddingATagTheTrackCarriesKeepsOneLink)
{
    await(model->addTag(q("dub"), q("a")));
    await(model->addTag(q("Dub"), q("a")));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 1);
    EXPECT_EQ(tagNamesOf("a"), QStringList{q("dub")});
}

TEST_F(LibraryTags, TagsForTrackFollowTheNameOrderAndUnknownTracksHaveNone)
{
    // Added out of alphabetical order, so a list in insertion order would fail the comparison
    // below.
    await(model->addTag(q("zeta"), q("a")));
    await(model->addTag(q("alpha"), q("a")));
    await(model->addTag(q("mid"), q("a")));
    EXPECT_EQ(tagNamesOf("a"), (QStringList{q("alpha"), q("mid"), q("zeta")}));
    EXPECT_TRUE(model->tagsForTrack(q("b")).empty());
    EXPECT_TRUE(model->tagsForTrack(q("unknown")).empty());
}

TEST_F(LibraryTags, RemovingTheLastLinkSweepsEveryUnusedTag)
{
    await(model->addTag(q("kept"), q("a")));
    await(model->addTag(q("kept"), q("b")));
    await(model->addTag(q("lonely"), q("a")));
    // This tag never had a link. It shows that the sweep after a removal looks for all unused tags
    // and not just the one that was unlinked.
    exec("INSERT INTO tags (id, name, created_at) VALUES ('STRAY', 'stray', '2026-01-01T00:00:00Z')");

    await(model->removeTagFromTrack(tagId("lonely"), q("a")));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags WHERE name IN ('lonely', 'stray')"), 0);
    EXPECT_EQ(tagNamesOf("a"), QStringList{q("kept")});

    await(model->removeTagFromTrack(tagId("kept"), q("a")));
    EXPECT_EQ(model->trackCountForTag(tagId("kept")), 1);  // b still carries it
    expectConsistent();
}

TEST_F(LibraryTags, DeletingATagRemovesItFromEveryTrack)
{
    await(model->addTag(q("gone"), q("a")));
    await(model->addTag(q("gone"), q("b")));
    await(model->addTag(q("stays"), q("b")));
    // Read before the deletion, because the name no longer leads to an id once the row is gone.
    const QString gone = tagId("gone");

    await(model->deleteTag(gone));
    EXPECT_EQ(model->trackCountForTag(gone), 0);
    EXPECT_TRUE(model->tagsForTrack(q("a")).empty());
    EXPECT_EQ(tagNamesOf("b"), QStringList{q("stays")});
    // Three links were made; the two to the deleted tag went with it and b's link to "stays"
    // remains.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 1);

    await(model->deleteTag(q("no-such-tag")));  // no error
    expectConsistent();
}

TEST_F(LibraryTags, FailedWritesLogTheirStageAndKeepThePublishedTags)
{
    await(model->addTag(q("house"), q("a")));
    storage::LogCapture log;
    QSignalSpy changed(model.get(), &LibraryViewModel::tagsChanged);

    // A link to an unknown track fails the whole write: not even the new tag is kept.
    await(model->addTag(q("techno"), q("no-such-track")));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags WHERE name = 'techno'"), 0);
    EXPECT_EQ(log.messages(q("database")).filter(q("tag_add")).size(), 1);

    // Deleting a tag and removing it from a track both have to delete a link row, so this one
    // trigger makes both fail.
    exec("CREATE TRIGGER refuse BEFORE DELETE ON track_tags BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString house = tagId("house");
    await(model->deleteTag(house));
    await(model->removeTagFromTrack(house, q("a")));
    EXPECT_EQ(log.messages(q("database")).filter(q("tag_delete")).size(), 1);
    EXPECT_EQ(log.messages(q("database")).filter(q("tag_remove")).size(), 1);
    // Covers all three failed calls. The spy was created after the successful add of "house",
    // whose signal would otherwise count.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model->trackCountForTag(house), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 1);
}

}  // namespace
}  // namespace quelto::library::test
