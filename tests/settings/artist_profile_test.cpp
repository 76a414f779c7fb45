#include <cmath>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include "platform/preferences.h"
#include "settings/artist_profile.h"
#include "settings/keys.h"
#include "support/log_capture.h"

namespace quelto::settings {
namespace {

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
    profile.artistNames = names({u"DJ Foo", u"Me & You", u" Padded ", u"Beyonc\u00E9"});
    const QSet<QString> folded = foldedProfileNames(profile);
    for (const char16_t* artist : {u"dj foo", u"DJ FOO feat. Bar", u"Baz, dj Foo", u"Beyonce\u0301"}) {
        EXPECT_TRUE(artistMatchesProfile(QString::fromUtf16(artist), folded)) << QString::fromUtf16(artist).toStdString();
    }
    for (const char16_t* artist : {u"DJ Foo Band", u"DJFoo", u"Me & You", u"Padded", u"", u" , & "}) {
        EXPECT_FALSE(artistMatchesProfile(QString::fromUtf16(artist), folded)) << QString::fromUtf16(artist).toStdString();
    }
    EXPECT_FALSE(artistMatchesProfile(std::nullopt, folded));
    EXPECT_FALSE(artistMatchesProfile(QStringLiteral("DJ Foo"), {}));
}

TEST(ArtistProfileCoding, DecodeIsStrict)
{
    const QByteArray required = R"("artistNames":["A"],"primaryGenre":"House","styleTags":["deep"])";
    const auto wrap = [&](const QByteArray& extra) { return "{" + required + extra + "}"; };

    const auto plain = decodeArtistProfile(wrap(""));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->artistNames, QStringList{QStringLiteral("A")});
    EXPECT_EQ(plain->primaryGenre, QStringLiteral("House"));
    EXPECT_EQ(plain->styleTags, QStringList{QStringLiteral("deep")});
    EXPECT_FALSE(plain->typicalBpmMin);
    EXPECT_EQ(decodeArtistProfile(wrap(R"(,"typicalBpmMin":null)")), plain);
    EXPECT_EQ(decodeArtistProfile(wrap(R"(,"unknown":true)")), plain);
    const auto withNumbers = decodeArtistProfile(wrap(R"(,"typicalBpmMin":120,"typicalBpmMax":126.5,"masterLufsTarget":-9)"));
    ASSERT_TRUE(withNumbers);
    EXPECT_EQ(withNumbers->typicalBpmMin, 120.0);
    EXPECT_EQ(withNumbers->typicalBpmMax, 126.5);
    EXPECT_EQ(withNumbers->masterLufsTarget, -9.0);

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
    EXPECT_EQ(QJsonDocument::fromJson(*bytes).object().keys(),
              (QStringList{QStringLiteral("artistNames"), QStringLiteral("primaryGenre"), QStringLiteral("styleTags")}));
    EXPECT_FALSE(bytes->contains('\n'));

    profile.typicalBpmMin = 122;
    profile.masterLufsTarget = -8.5;
    EXPECT_EQ(decodeArtistProfile(*encodeArtistProfile(profile)), profile);
    profile.typicalBpmMax = std::nan("");
    EXPECT_FALSE(encodeArtistProfile(profile));
}

class ArtistProfileStoreTest : public testing::Test {
protected:
    QTemporaryDir m_dir;
    Preferences m_preferences{m_dir.filePath(QStringLiteral("settings.json"))};
    const QString m_key = kArtistProfile.toString();
};

TEST_F(ArtistProfileStoreTest, LoadsWhatIsStoredAndNothingElse)
{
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
    store.setProfile(profile);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(m_preferences.contains(m_key));  // assigning does not save

    store.save();
    EXPECT_EQ(storedArtistProfile(m_preferences), profile);

    ArtistProfile unencodable = profile;
    unencodable.typicalBpmMin = INFINITY;
    unencodable.artistNames = names({u"Other"});
    store.setProfile(unencodable);
    store.save();
    EXPECT_EQ(storedArtistProfile(m_preferences), profile);  // the old value stays
}

// The scan over a tracks table holding only the columns it reads and writes.
class ArtistProfileScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_db.exec("CREATE TABLE tracks (id TEXT PRIMARY KEY NOT NULL, artist TEXT, is_own_work INTEGER NOT NULL,"
                  " deleted_at TEXT, updated_at TEXT NOT NULL)");
        addTrack("t1", "DJ Foo feat. Bar");
        addTrack("t2", "dj foo");
        addTrack("t3", "Someone Else");
        addTrack("t4", "DJ Foo", 0, "2026-01-01T00:00:00Z");  // soft-deleted
        addTrack("t5", "DJ Foo", 1);                           // marked by hand
        addTrack("t6", nullptr);
        m_profile.artistNames = names({u"DJ Foo"});
    }

    void addTrack(const char* id, const char* artist, int own = 0, const char* deletedAt = nullptr)
    {
        SQLite::Statement insert(m_db, "INSERT INTO tracks VALUES (?, ?, ?, ?, 'old')");
        insert.bind(1, id);
        artist ? insert.bind(2, artist) : insert.bind(2);
        insert.bind(3, own);
        deletedAt ? insert.bind(4, deletedAt) : insert.bind(4);
        insert.exec();
    }

    QString updatedAt(const char* id)
    {
        SQLite::Statement select(m_db, "SELECT updated_at FROM tracks WHERE id = ?");
        select.bind(1, id);
        select.executeStep();
        return QString::fromStdString(select.getColumn(0).getString());
    }

    SQLite::Database m_db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
    ArtistProfile m_profile;
};

TEST_F(ArtistProfileScanTest, MarksLiveUnmarkedMatchesOnce)
{
    test::LogCapture log;
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(m_profile, m_db), 2);
    EXPECT_EQ(m_db.execAndGet("SELECT group_concat(id) FROM (SELECT id FROM tracks WHERE is_own_work = 1 ORDER BY id)")
                  .getString(),
              "t1,t2,t5");
    EXPECT_NE(updatedAt("t1"), QStringLiteral("old"));
    EXPECT_EQ(updatedAt("t1"), updatedAt("t2"));
    EXPECT_EQ(updatedAt("t4"), QStringLiteral("old"));
    EXPECT_EQ(updatedAt("t5"), QStringLiteral("old"));

    EXPECT_EQ(ArtistProfileStore::applyToLibrary(m_profile, m_db), 0);
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("ArtistProfile: apply to library flagged")),
              (QStringList{QStringLiteral("ArtistProfile: apply to library flagged 2 tracks as own work"),
                           QStringLiteral("ArtistProfile: apply to library flagged 0 tracks as own work")}));
}

TEST_F(ArtistProfileScanTest, NoNamesTouchesNothing)
{
    test::LogCapture log;
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(ArtistProfile::empty(), m_db), 0);
    EXPECT_EQ(m_db.execAndGet("SELECT count(*) FROM tracks WHERE updated_at <> 'old'").getInt(), 0);
    EXPECT_TRUE(log.messages(QStringLiteral("imports"), QStringLiteral("ArtistProfile")).isEmpty());
}

TEST_F(ArtistProfileScanTest, FailureRollsEverythingBack)
{
    m_db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 't2'"
              " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    test::LogCapture log;
    EXPECT_EQ(ArtistProfileStore::applyToLibrary(m_profile, m_db), 0);
    EXPECT_EQ(m_db.execAndGet("SELECT count(*) FROM tracks WHERE is_own_work = 1").getInt(), 1);  // t5 only
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("ArtistProfile: apply to library failed: ")).size(),
              1);
}

}  // namespace
}  // namespace quelto::settings
