/*
 * Checks how stored tracks become comparison entries, by three routes: label names looked up
 * through the database pool, tracks already fetched and handed over, and a plain list of tracks.
 * The database tests insert rows with raw SQL and then load synchronously through one spectrum
 * cache. Entries come back in the order asked for and keep the asked spelling, while a label or
 * track without a usable ten-value spectrum gives no entry.
 */
#include "curves/comparison_sources.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "labels/spectrum_cache.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/storage_fixture.h"

namespace quelto::curves {
namespace {

class LabelComparisonLoadTest : public storage::StorageTest {
protected:
    // The values are pasted into the SQL text, so they must not contain a single quote. An empty
    // spectrum is stored as NULL, and `deleted` sets a deletion time instead of removing the row.
    void addTrack(const std::string& id, const std::string& label, const std::string& status,
                  const std::string& spectrum, bool deleted = false)
    {
        exec("INSERT INTO tracks (id, file_path, created_at, updated_at, label, analysis_status, "
             "band_spectrum, deleted_at) VALUES ('" +
             id + "', '/" + id + ".wav', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '" + label + "', '" +
             status + "', " + (spectrum.empty() ? std::string("NULL") : "'" + spectrum + "'") + ", " +
             (deleted ? "'2026-02-01T00:00:00Z'" : "NULL") + ")");
    }

    // Loads within one test share `cache`; googletest builds a new fixture per test, so it starts
    // empty each time.
    std::vector<ComparisonEntry> load(const QStringList& names)
    {
        return loadLabelComparisonBlocking(library.sharedPool(), &cache, names);
    }

    static constexpr const char* kFlat = "[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]";
    // Differs from kFlat in the first band alone.
    static constexpr const char* kLoud = "[0.3,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]";
    labels::SpectrumCache cache;
};

TEST_F(LabelComparisonLoadTest, OnlyCompletedLiveTracksWithSpectraCount)
{
    addTrack("A1", "Acme", "completed", kFlat);
    // Lower case and a trailing space still belong to Acme, so A1 and A2 make the expected two
    // tracks. A3 to A5 each miss one condition: pending, deleted, no spectrum.
    addTrack("A2", "acme ", "completed", kLoud);
    addTrack("A3", "Acme", "pending", kLoud);
    addTrack("A4", "Acme", "completed", kLoud, /*deleted=*/true);
    addTrack("A5", "Acme", "completed", "");
    addTrack("B1", "Bolt", "completed", "");
    addTrack("C1", "Crate", "completed", kFlat);

    // " Acme " finds Acme's tracks and keeps its own spelling; Bolt has no spectrum and no entry.
    const auto entries = load({QStringLiteral(" Acme "), QStringLiteral("Bolt"), QStringLiteral("Crate")});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, QStringLiteral(" Acme "));
    EXPECT_EQ(entries[0].subtitle, QStringLiteral("2 tracks"));
    ASSERT_EQ(entries[0].spectrum.size(), 10u);
    EXPECT_EQ(entries[1].title, QStringLiteral("Crate"));
    EXPECT_EQ(entries[1].subtitle, QStringLiteral("1 track"));
}

TEST_F(LabelComparisonLoadTest, NamesDifferingInCaseStayTwoEntries)
{
    // One stored track serves both entries: names are matched without regard to case, but the
    // results are not merged.
    addTrack("A1", "Acme", "completed", kFlat);
    const auto entries = load({QStringLiteral("Acme"), QStringLiteral("ACME")});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, QStringLiteral("Acme"));
    EXPECT_EQ(entries[1].title, QStringLiteral("ACME"));
}

// The database's label index folds ASCII case only: spellings that lower-case alike beyond
// ASCII are separate groups there, and each must still be found.
TEST_F(LabelComparisonLoadTest, SpellingsBeyondAsciiCaseAndTheLibraryPathAgree)
{
    // The literals are split after the escape because C++ hex escapes take every hex digit that
    // follows, and both "c" and "C" are hex digits.
    addTrack("E1", "\xC3\x89" "cole", "completed", kFlat);  // École
    addTrack("E2", "\xC3\xA9" "COLE ", "completed", kLoud);  // éCOLE
    addTrack("E3", "ECOLE", "completed", kLoud);            // another label
    addTrack("A1", "acme", "completed", kFlat);
    addTrack("A2", "ACME", "completed", kFlat);
    const QStringList names{QStringLiteral("\u00E9cole"), QStringLiteral("Acme")};

    const auto fromDatabase = load(names);
    ASSERT_EQ(fromDatabase.size(), 2u);
    // E1 and E2 count for the accented name; E3, without the accent, does not.
    EXPECT_EQ(fromDatabase[0].subtitle, QStringLiteral("2 tracks"));
    EXPECT_EQ(fromDatabase[1].subtitle, QStringLiteral("2 tracks"));

    // The same tracks handed over (as the library model does) give the same entries.
    auto tracks = library.sharedPool()->read([&](SQLite::Database& db) { return fetchAnalysedTracksOfLabels(db, names); });
    ASSERT_TRUE(tracks);
    // E1, E2, A1 and A2, without E3.
    EXPECT_EQ(tracks->size(), 4u);
    // A cache of its own, so nothing the first load stored can help the second route to the same
    // answer.
    labels::SpectrumCache other;
    EXPECT_EQ(loadLabelComparisonOfTracks(library.sharedPool(), &other, names, *tracks), fromDatabase);
}

TEST_F(LabelComparisonLoadTest, NothingAnalysedGivesNoEntries)
{
    // The spectrum is usable here; the pending status alone keeps the track out.
    addTrack("A1", "Acme", "pending", kFlat);
    EXPECT_TRUE(load({QStringLiteral("Acme")}).empty());
    EXPECT_TRUE(load({}).empty());
}

TEST(TrackComparisonEntries, KeepsTracksWithTenValuesInOrder)
{
    std::vector<storage::Track> tracks(4);
    tracks[0].title = QStringLiteral("One");
    tracks[0].artist = QStringLiteral("Ann");
    tracks[0].bandSpectrum = QStringLiteral("[1,1,1,1,1,1,1,1,1,1]");
    tracks[1].title = QStringLiteral("Nine");
    tracks[1].bandSpectrum = QStringLiteral("[1,1,1,1,1,1,1,1,1]");
    // The title stays unset too: the entry is then called "Unknown", and the missing artist gives
    // an empty subtitle.
    tracks[2].artist = QString();
    tracks[2].bandSpectrum = QStringLiteral("[2,2,2,2,2,2,2,2,2,2]");
    tracks[3].title = QStringLiteral("None");
    const auto entries = trackComparisonEntries(tracks);
    // The second track has nine values and the fourth has no spectrum, so both are dropped and the
    // third moves up to index 1.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, QStringLiteral("One"));
    EXPECT_EQ(entries[0].subtitle, QStringLiteral("Ann"));
    EXPECT_EQ(entries[1].title, QStringLiteral("Unknown"));
    EXPECT_TRUE(entries[1].subtitle.isEmpty());
    EXPECT_DOUBLE_EQ(entries[1].spectrum[9], 2.0);
}

TEST(TrackCountText, SingularOnlyForOne)
{
    EXPECT_EQ(trackCountText(1), QStringLiteral("1 track"));
    // Zero takes the plural.
    EXPECT_EQ(trackCountText(0), QStringLiteral("0 tracks"));
    EXPECT_EQ(trackCountText(2), QStringLiteral("2 tracks"));
}

}  // namespace
}  // namespace quelto::curves
