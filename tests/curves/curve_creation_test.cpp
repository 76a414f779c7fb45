/*
 * Follows a custom curve from a mixed selection of tracks to its stored row. The store computes a
 * curve from track ids, the test passes the result back to be saved, and the row and the curve
 * count are then read from the database. Calling result() on each future blocks until that step is
 * done, so the steps run in order.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "labels/reference_curve_store.h"
#include "platform/preferences.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/restrict_false_positive.h"

namespace quelto::labels {
namespace {

// A curve made from a selection of which only some tracks are analysed.
class CurveCreationTest : public storage::StorageTest {
protected:
    CurveCreationTest()
        : m_preferences(m_settingsDir.filePath(QStringLiteral("settings.json"))),
          m_store(library.manager(), m_preferences)
    {
    }

    // Declaration order matters: the preferences take a path inside this directory, and the store
    // takes the preferences.
    QTemporaryDir m_settingsDir;
    Preferences m_preferences;
    ReferenceCurveStore m_store;
};

TEST_F(CurveCreationTest, TenSelectedFourWithSpectraSavesFour)
{
    QStringList ids;
    for (int i = 0; i < 10; ++i) {
        QUELTO_NO_FALSE_RESTRICT(const std::string id = "T" + quelto::testing_support::num(i);)
        // Spectra on every other track up to the eighth; the gaps must not shift the values read.
        const bool analysed = i % 2 == 0 && i < 8;
        // The first band holds i + 1, so tracks 0, 2, 4 and 6 carry 1, 3, 5 and 7 there; the other
        // bands are all 1.
        const std::string spectrum =
            analysed ? "'[" + quelto::testing_support::num(i + 1) + ",1,1,1,1,1,1,1,1,1]'" : std::string("NULL");
        exec("INSERT INTO tracks (id, file_path, created_at, updated_at, band_spectrum) VALUES ('" + id + "', '/" +
             id + ".wav', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', " + spectrum + ")");
        ids << QString::fromStdString(id);
    }
    // An id with no row is passed over and does not fail the computation.
    ids << QStringLiteral("GONE");
    const auto computed = m_store.computeCurveFromTracksAsync(ids).result();
    // The first check is for a call that succeeded, the second for a curve in its result.
    ASSERT_TRUE(computed && *computed);
    EXPECT_EQ((*computed)->sourceTrackCount, 4);
    // With an even count the two middle values are averaged: (3 + 5) / 2 = 4.
    EXPECT_DOUBLE_EQ((*computed)->spectrum[0], 4.0);  // median of 1, 3, 5, 7

    const auto& curve = **computed;
    ASSERT_TRUE(m_store
                    .createCustomCurveAsync(QStringLiteral("Custom Curve 1"), {curve.spectrum.begin(), curve.spectrum.end()},
                                            {curve.variance.begin(), curve.variance.end()}, curve.sourceTrackCount)
                    .result());
    // The tracks used are stored, not the eleven ids asked for.
    EXPECT_EQ(queryInt("SELECT source_track_count FROM custom_reference_curves"), 4);
    const auto count = m_store.countCustomCurvesAsync().result();
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 1);
}

}  // namespace
}  // namespace quelto::labels
