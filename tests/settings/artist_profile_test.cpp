/*
 * Checks the artist profile from its stored bytes to its effect on the library. Artist texts are
 * split into single names and compared with the folded names of the profile; the profile itself is
 * coded as JSON bytes and kept in the preferences by ArtistProfileStore. The scan tests then run
 * the same matching over a small tracks table and look at which rows were marked, which were
 * stamped with a new time and what was logged. Each test of the store and the scan gets its own
 * fixture.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preferences.h"
#include "settings/artist_profile.h"
#include "settings/keys.h"
#include "support/storage_fixture.h"

namespace quelto::settings {
namespace {

// Takes UTF-16 literals so that names with accents or Greek letters can be written directly. Order
// and repeated names are kept, since the split results are compared with both.
QStringList names(std::initializer_list<const char16_t*> list)
{
    QStringList out;
    for (const char16_t* s : list) {
        out.append(QString::fromUtf16(s));
    }
    return out;
}

TEST(SplitArtistNames, Separators)
{
    struct Case {
        const char16_t* text;
        QStringList expected;
    };
    // A comma separates with or without blanks, but "&", "vs", "feat" and "ft" need blanks around
    // them and small letters, so "A&B", "A vs.B" and "A Feat. B" stay whole. In "X & vs Y" the
    // blank before "vs" already belongs to the "&" separator, so "vs" stays in the second name.
    // Names are trimmed, empty ones dropped, and repeated ones kept.
    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"Artist A feat. Artist B", names({u"Artist A", u"Artist B"})},
        {u"A & B, C", names({u"A", u"B", u"C"})},
        {u"A vs B vs. C", names({u"A", u"B", u"C"})},
        {u"A feat B ft. C", names({u"A", u"B", u"C"})},
        {u"A ft B", names({u"A", u"B"})},
        {u"A Feat. B", names({u"A Feat. B"})},
        {u"A&B", names({u"A&B"})},
        {u"A x B", names({u"A x B"})},
        {u"A and B", names({u"A and B"})},
        {u"A vs.B", names({u"A vs.B"})},
        {u"X & vs Y", names({u"X", u"vs Y"})},
        {u", ,A,,", names({u"A"})},
        {u"A, A", names({u"A", u"A"})},
        {u"Line\nBreak, \tB\u2028", names({u"Line\nBreak", u"B"})},
    };
    EXPECT_TRUE(splitArtistNames(std::nullopt).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(splitArtistNames(QString::fromUtf16(c.text)), c.expected);
    }
}

TEST(ArtistMatch, OneSingleNameMustEqualAProfileName)
{
    ArtistProfile profile;
    // The padded entry and the one with "&" are there to show what cannot match. The profile names
    // are not trimmed, so "Padded" differs from " Padded ", and "Me & You" on a track is split
    // into "Me" and "You", neither of which is in the profile.
    profile.artistNames = names({u"DJ Foo", u"Me & You", u" Padded ", u"Beyonc\u00E9"});
    const QSet<QString> folded = foldedProfileNames(profile);
    // Matching ignores case and the way an accent is encoded: the profile has é as one character,
    // the track has e followed by a combining accent. One matching name among several is enough.
    for (const char16_t* artist : {u"dj foo", u"DJ FOO feat. Bar", u"Baz, dj Foo", u"Beyonce\u0301"}) {
        EXPECT_TRUE(artistMatchesProfile(QString::fromUtf16(artist), folded)) << QString::fromUtf16(artist).toStdString();
    }
    // A name must match as a whole, so "DJ Foo Band" is refused although it begins with a profile
    // name.
    for (const char16_t* artist : {u"DJ Foo Band", u"DJFoo", u"Me & You", u"Padded", u"", u" , & "}) {
        EXPECT_FALSE(artistMatchesProfile(QString::fromUtf16(artist), folded)) << QString::fromUtf16(artist).toStdString();
    }
    EXPECT_FALSE(artistMatchesProfile(std::nullopt, folded));
    EXPECT_FALSE(artistMatchesProfile(QStringLiteral("DJ Foo"), {}));
}

TEST(ArtistProfileCoding, DecodeIsStrict)
{
    // The three fields without which decoding fails. wrap adds further fields behind them, which
    // is why each extra text begins with a comma.
    const QByteArray required = R"("artistNames":["A"],"primaryGenre":"House","styleTags":["deep"])";
    const auto wrap = [&](const QByteArray& extra) { return "{" + required + extra + "}"; };

    const auto plain = decodeArtistProfile(wrap(""));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->artistNames, QStringList{QStringLiteral("A")});
    EXPECT_EQ(plain->primaryGenre, QStringLiteral("House"));
    EXPECT_EQ(plain->styleTags, QStringList{QStringLiteral("deep")});
    EXPECT_FALSE(plain->typicalBpmMin);
    // A null number counts as an absent one, and an unknown field is ignored, so both texts decode
    // to the same profile as the plain one.
    EXPECT_EQ(decodeArtistProfile(wrap(R"(,"typicalBpmMin":null)")), plain);
    EXPECT_EQ(decodeArtistProfile(wrap(R"(,"unknown":true)")), plain);
    const auto withNumbers = decodeArtistProfile(wrap(R"(,"typicalBpmMin":120,"typicalBpmMax":126.5,"masterLufsTarget":-9)"));
    ASSERT_TRUE(withNumbers);
    EXPECT_EQ(withNumbers->typicalBpmMin, 120.0);
    EXPECT_EQ(withNumbers->typicalBpmMax, 126.5);
    EXPECT_EQ(withNumbers->masterLufsTarget, -9.0);

    // One reason for refusal per entry: a missing genre, a null genre, a number among the names, a
    // BPM given as text, an array around the object, text that is no JSON, and no bytes at all. A
    // wrong optional field makes the whole profile fail and is not just skipped.
    const QByteArray broken[] = {
        R"({"artistNames":["A"],"styleTags":[]})",
        R"({"artistNames":["A"],"primaryGenre":null,"styleTags":[]})",
        R"({"artistNames":[1],"primaryGenre":"","styleTags":[]})",
        wrap(R"(,"typicalBpmMin":"120")"),
        R"([{"artistNames":[],"primaryGenre":"","styleTags":[]}])",
        "{not json",
        "",
    };
    for (const QByteArray& json : broken) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_FALSE(decodeArtistProfile(json));
    }
}

TEST(ArtistProfileCoding, EncodeWritesOnlyPresentNumbers)
{
    ArtistProfile profile;
    profile.artistNames = names({u"A"});
    const auto bytes = encodeArtistProfile(profile);
    ASSERT_TRUE(bytes);
    // QJsonObject returns its keys sorted, so the order here says nothing about the order in the
    // bytes. The three number fields must be missing, not written as null.
    EXPECT_EQ(QJsonDocument::fromJson(*bytes).object().keys(),
              (QStringList{QStringLiteral("artistNames"), QStringLiteral("primaryGenre"), QStringLiteral("styleTags")}));
    // The JSON is compact, on a single line.
    EXPECT_FALSE(bytes->contains('\n'));

    profile.typicalBpmMin = 122;
    profile.masterLufsTarget = -8.5;
    EXPECT_EQ(decodeArtistProfile(*encodeArtistProfile(profile)), profile);
    // JSON has no form for NaN, so the encoder gives no bytes at all instead of leaving the field
    // out.
    profile.typicalBpmMax = std::nan("");
    EXPECT_FALSE(encodeArtistProfile(profile));
}

class ArtistProfileStoreTest : public testing::Test {
protected:
    // Declared before m_preferences, whose initializer needs the path, and therefore also
    // destroyed after it.
    QTemporaryDir m_dir;
    Preferences m_preferences{m_dir.filePath(QStringLiteral("settings.json"))};
    const QString m_key = kArtistProfile.toString();
};

TEST_F(ArtistProfileStoreTest, LoadsWhatIsStoredAndNothingElse)
{
    // Every check builds a new store, so that it reads what the preferences hold at that moment.
    // Missing, wrongly typed and broken values all lead to the empty profile.
    EXPECT_EQ(ArtistProfileStore(m_preferences).profile(), ArtistProfile::empty());
    m_preferences.setValue(m_key, QStringLiteral(R"({"artistNames":["A"],"primaryGenre":"","styleTags":[]})"));
    EXPECT_EQ(ArtistProfileStore(m_preferences).profile(), ArtistProfile::empty());  // text, not bytes
    m_preferences.setValue(m_key, QByteArray("{broken"));
    EXPECT_EQ(ArtistProfileStore(m_preferences).profile(), ArtistProfile::empty());
    m_preferences.setValue(m_key, QByteArray(R"({"artistNames":["A"],"primaryGenre":"","styleTags":[]})"));
    EXPECT_EQ(ArtistProfileStore(m_preferences).profile().artistNames, QStringList{QStringLiteral("A")});
}

TEST_F(ArtistProfileStoreTest, AssignNotifiesAndSaveStores)
{
    ArtistProfileStore store(m_preferences);
    QSignalSpy changed(&store, &ArtistProfileStore::profileChanged);
    ArtistProfile profile;
    profile.artistNames = names({u"Me"});
    store.setProfile(profile);
    // The same profile once more: the signal follows each assignment, not each change, hence the
    // count of 2.
    store.setProfile(profile);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(m_preferences.contains(m_key));  // assigning does not save

    store.save();
    EXPECT_EQ(storedArtistProfile(m_preferences), profile);

    ArtistProfile unencodable = profile;
    unencodable.typicalBpmMin = INFINITY;
    // The name differs from the saved profile too, so that even a partial save would show in the
    // comparison below.
    unencodable.artistNames = names({u"Other"});
    store.setProfile(unencodable);
    store.save();
    EXPECT_EQ(storedArtistProfile(m_preferences), profile);  // the old value stays
}

// The scan on a library migrated to the current schema.
class ArtistProfileScanTest : public storage::StorageTest {
protected:
    void SetUp() override
    {
        // Each row stands for one case of the scan. The text 'old' in updated_at serves as a
        // marker: a row that still has it was not written.
        exec("INSERT INTO tracks (id, file_path, artist, is_own_work, deleted_at, created_at, updated_at) VALUES"
             " ('t1', '/1', 'DJ Foo feat. Bar', 0, NULL, 'c', 'old'),"
             " ('t2', '/2', 'dj foo', 0, NULL, 'c', 'old'),"
             " ('t3', '/3', 'Someone Else', 0, NULL, 'c', 'old'),"
             " ('t4', '/4', 'DJ Foo', 0, '2026-01-01T00:00:00Z', 'c', 'old'),"  // soft-deleted
             " ('t5', '/5', 'DJ Foo', 1, NULL, 'c', 'old'),"                    // marked by hand
             " ('t6', '/6', NULL, 0, NULL, 'c', 'old'),"
             " ('t7', '/7', 'ΟΔΟΣ & Friend', 0, NULL, 'c', 'old'),"  // the profile says "Οδος"
             " ('t8', '/8', 'Οδοι', 0, NULL, 'c', 'old')");
        // Case folding maps both Σ and the final ς to σ, so "ΟΔΟΣ" on t7 equals "Οδος" here. The
        // "Οδοι" of t8 differs in its last letter and must stay unmarked.
        m_profile.artistNames = names({u"DJ Foo", u"Οδος"});
    }

    std::string updatedAt(const std::string& id)
    {
        return queryText("SELECT updated_at FROM tracks WHERE id = '" + id + "'");
    }

    ArtistProfile m_profile;
};

TEST_F(ArtistProfileScanTest, MarksLiveUnmarkedMatchesOnce)
{
    storage::LogCapture log;
    // The three are t1, t2 and t7. The deleted t4 is passed over, and t5, marked before, is
    // neither counted nor written again.
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(m_profile, pool()), 3);
    // The inner query sorts the rows before they are joined, so the text can be compared as a
    // whole.
    EXPECT_EQ(queryText("SELECT group_concat(id) FROM (SELECT id FROM tracks WHERE is_own_work = 1 ORDER BY id)"),
              "t1,t2,t5,t7");
    EXPECT_NE(updatedAt("t1"), "old");
    // All rows of one scan get the same time.
    EXPECT_EQ(updatedAt("t1"), updatedAt("t2"));
    EXPECT_EQ(updatedAt("t4"), "old");
    EXPECT_EQ(updatedAt("t5"), "old");

    // The first scan left no unmarked match, so repeating it changes nothing, but it still logs
    // its count of 0.
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(m_profile, pool()), 0);
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("ArtistProfile: apply to library flagged")),
              (QStringList{QStringLiteral("ArtistProfile: apply to library flagged 3 tracks as own work"),
                           QStringLiteral("ArtistProfile: apply to library flagged 0 tracks as own work")}));
}

TEST_F(ArtistProfileScanTest, NoNamesTouchesNothing)
{
    storage::LogCapture log;
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(ArtistProfile::empty(), pool()), 0);
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE updated_at <> 'old'"), 0);
    // Without names the scan ends before its log line, unlike a scan that finds no match.
    EXPECT_TRUE(log.messages(QStringLiteral("imports"), QStringLiteral("ArtistProfile")).isEmpty());
}

TEST_F(ArtistProfileScanTest, FailureRollsEverythingBack)
{
    // Lets the update of t2 fail while t1 and t7 could be marked. All marks belong to one
    // transaction, so a single refusal must undo the others.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 't2'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    // applyToLibrary returns 0 for a failure too; only the log tells the two apart here.
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(m_profile, pool()), 0);
    EXPECT_EQ(queryInt("SELECT count(*) FROM tracks WHERE is_own_work = 1"), 1);  // t5 only
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("ArtistProfile: apply to library failed: ")).size(),
              1);
    // The pane's form tells the failure from "nothing matched".
    EXPECT_EQ(ArtistProfileStore::tryApplyToLibrary(m_profile, pool()), std::nullopt);
    // The trigger is still in place, but without names no row is updated, so the result is 0 and
    // not a failure.
    EXPECT_EQ(ArtistProfileStore::tryApplyToLibrary(ArtistProfile::empty(), pool()), std::optional<int>(0));
}

}  // namespace
}  // namespace quelto::settings
