/*
 * Checks how facets are saved to and restored from the preferences, using a real file in a
 * temporary directory. A test fills one store and syncs it, then opens a second store on the same
 * path, so what it reads has been through the file. The persistFilterState switch governs both
 * directions and is therefore set before anything else is written. Restoring is strict: a value of
 * the wrong type or with an unknown text leaves its facet unset.
 */
#include "mytracks/my_tracks_persistence.h"

#include <functional>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/preferences.h"

namespace quelto::mytracks {
namespace {

QString text(const char16_t* s) { return QString::fromUtf16(s); }

// A real settings file, written, synced and read back by a fresh store.
class MyTracksFacetStore : public testing::Test {
protected:
    // Each test gets its own directory, which is deleted with the fixture, so no stored value
    // leaks from one test into the next.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    // The switch goes in before fill runs, because saveFacets looks at it. The sync has to succeed
    // before the store goes out of scope, or the next reader would find an old file or none.
    void write(const std::function<void(Preferences&)>& fill, bool persist = true)
    {
        Preferences prefs(path());
        prefs.setValue(QStringLiteral("persistFilterState"), persist);
        fill(prefs);
        ASSERT_TRUE(prefs.sync());
    }
    // Starts from default facets, so a field that is set afterwards can only have come from the
    // store.
    MyTracksFacets restored()
    {
        Preferences prefs(path());
        MyTracksFacets facets;
        restoreFacets(prefs, facets);
        return facets;
    }
};

TEST_F(MyTracksFacetStore, LoudnessBucketRoundTripsByteExact)
{
    MyTracksFacets facets;
    facets.lufsBucket = library::LufsBucket::Loud;
    facets.genre = QStringLiteral("Techno");
    write([&](Preferences& p) {
        // The facets saved next have no artist, so saving must remove this key; otherwise an old
        // filter would return at the next start.
        p.setValue(keys::kArtist, QStringLiteral("stale"));
        saveFacets(p, facets);
    });
    Preferences prefs(path());
    // The stored text is the label itself with the minus sign U+2212, so changing that label would
    // make saved filters unreadable.
    EXPECT_EQ(prefs.stringValue(keys::kLufsBucket), text(u"Loud (\u22127 to \u22129)"));
    EXPECT_EQ(prefs.stringValue(keys::kGenre), QStringLiteral("Techno"));
    EXPECT_FALSE(prefs.contains(keys::kArtist));
    EXPECT_EQ(restored(), facets);
}

// The name becomes part of the test name, where googletest wants plain letters and digits. The
// predicate sees the whole restored value, so it can check for an unset facet as well as for a
// certain one.
struct StoredCase {
    const char* name;
    QString key;
    QVariant stored;
    std::function<bool(const MyTracksFacets&)> expected;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class MyTracksStoredValue : public MyTracksFacetStore,
                            public testing::WithParamInterface<StoredCase> {};

TEST_P(MyTracksStoredValue, Table)
{
    write([](Preferences& p) { p.setValue(GetParam().key, GetParam().stored); });
    EXPECT_TRUE(GetParam().expected(restored()));
}

// Type and spelling both count. The number 123 is taken as a low bound although it is no multiple
// of five, while the text "120" is dropped. A duration needs the en dash of its label, and a pitch
// has to be a capital written with a sharp, so "Db" and "a" restore nothing.
INSTANTIATE_TEST_SUITE_P(
    Restore, MyTracksStoredValue,
    testing::Values(
        StoredCase{"FlatPitch", keys::kKey, QStringLiteral("Db"), [](const auto& f) { return !f.key; }},
        StoredCase{"SmallPitch", keys::kKey, QStringLiteral("a"), [](const auto& f) { return !f.key; }},
        StoredCase{"SharpPitch", keys::kKey, QStringLiteral("C#"), [](const auto& f) { return f.key == QStringLiteral("C#"); }},
        StoredCase{"Camelot13A", keys::kCamelot, QStringLiteral("13A"), [](const auto& f) { return !f.camelot; }},
        StoredCase{"BpmLow123", keys::kBpmBucketLow, qint64(123), [](const auto& f) { return f.bpmBucket && f.bpmBucket->low == 123; }},
        StoredCase{"BpmAsText", keys::kBpmBucketLow, QStringLiteral("120"), [](const auto& f) { return !f.bpmBucket; }},
        StoredCase{"DurationHyphen", keys::kDurationBucket, QStringLiteral("1:00-3:00"), [](const auto& f) { return !f.durationBucket; }},
        StoredCase{"DurationEnDash", keys::kDurationBucket, text(u"1:00\u20133:00"), [](const auto& f) { return f.durationBucket == library::DurationBucket::OneToThree; }},
        StoredCase{"Played", keys::kPlayed, QStringLiteral("Never played"), [](const auto& f) { return f.played == library::PlayedFilter::NeverPlayed; }},
        StoredCase{"YearAsText", keys::kYear, QStringLiteral("2020"), [](const auto& f) { return !f.year; }}),
    [](const testing::TestParamInfo<StoredCase>& param) { return std::string(param.param.name); });

TEST_F(MyTracksFacetStore, OffWritesNothingAndKeepsLegacyKey)
{
    MyTracksFacets facets;
    facets.genre = QStringLiteral("Techno");
    write(
        [&](Preferences& p) {
            p.setValue(keys::kLegacyOwnWork, true);
            saveFacets(p, facets);
        },
        false);
    Preferences prefs(path());
    EXPECT_FALSE(prefs.contains(keys::kGenre));
    MyTracksFacets restoredFacets;
    restoreFacets(prefs, restoredFacets);
    EXPECT_EQ(restoredFacets, MyTracksFacets{});
    // With the switch off, restoring must not clean up either, so the old key survives both the
    // save and the restore.
    EXPECT_TRUE(prefs.contains(keys::kLegacyOwnWork));
}

TEST_F(MyTracksFacetStore, OnRemovesLegacyKey)
{
    write([](Preferences& p) { p.setValue(keys::kLegacyOwnWork, true); });
    Preferences prefs(path());
    MyTracksFacets facets;
    // Restoring changes the store it reads from, which is why it needs a store that can be
    // written.
    restoreFacets(prefs, facets);
    EXPECT_FALSE(prefs.contains(keys::kLegacyOwnWork));
}

}  // namespace
}  // namespace quelto::mytracks
