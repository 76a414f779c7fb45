#include "labels/reference_curve_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "labels/reference_curve.h"
#include "platform/preferences.h"
#include "storage/storage_error.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/restrict_false_positive.h"

namespace quelto::labels {
namespace {

using Code = ReferenceCurveErrorCode;

class ReferenceCurveStoreTest : public storage::StorageTest {
protected:
    ReferenceCurveStoreTest()
        : m_preferences(m_settingsDir.filePath(QStringLiteral("settings.json"))),
          m_store(library.manager(), m_preferences)
    {
    }

    void addTrack(const std::string& id, const std::optional<std::string>& spectrum)
    {
        exec("INSERT INTO tracks (id, file_path, created_at, updated_at, band_spectrum) VALUES ('" +
             id + "', '/" + id + ".wav', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', " +
             (spectrum ? "'" + *spectrum + "'" : std::string("NULL")) + ")");
    }

    static std::string flatWith(double first)
    {
        QUELTO_NO_FALSE_RESTRICT(return "[" + quelto::testing_support::num(first) +
                                        ",0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]";)
    }

    static bool failsWith(const Result<void>& result, Code code)
    {
        return !result && result.error().domain == kReferenceCurveDomain &&
               result.error().code == static_cast<int>(code);
    }

    QTemporaryDir m_settingsDir;
    Preferences m_preferences;
    ReferenceCurveStore m_store;
};

TEST_F(ReferenceCurveStoreTest, CurveNeedsThreeValidSpectra)
{
    addTrack("A", flatWith(1));
    addTrack("B", flatWith(2));
    addTrack("NINE", "[1,2,3,4,5,6,7,8,9]");
    addTrack("ELEVEN", "[1,2,3,4,5,6,7,8,9,10,11]");
    addTrack("TEXT", "not json");
    addTrack("NONE", std::nullopt);
    const QStringList ids{QStringLiteral("A"),      QStringLiteral("B"),    QStringLiteral("NINE"),
                          QStringLiteral("ELEVEN"), QStringLiteral("TEXT"), QStringLiteral("NONE"),
                          QStringLiteral("MISSING")};
    auto two = m_store.computeCurveFromTracks(ids);
    ASSERT_TRUE(two);
    EXPECT_FALSE(*two);

    addTrack("C", flatWith(3));
    auto three = m_store.computeCurveFromTracks(ids + QStringList{QStringLiteral("C")});
    ASSERT_TRUE(three);
    ASSERT_TRUE(*three);
    EXPECT_EQ((*three)->sourceTrackCount, 3);
    EXPECT_DOUBLE_EQ((*three)->spectrum[0], 2.0);
}

TEST_F(ReferenceCurveStoreTest, MedianAndPopulationVariancePerBand)
{
    const auto curve = curveFromSpectra({{1, 0.1}, {2, 0.1}, {3, 0.1}, {10, 0.1}});
    ASSERT_TRUE(curve);
    EXPECT_DOUBLE_EQ(curve->spectrum[0], 2.5);
    EXPECT_DOUBLE_EQ(curve->variance[0], 12.5);
    EXPECT_DOUBLE_EQ(curve->spectrum[1], 0.1);
    EXPECT_NEAR(curve->variance[1], 0.0, 1e-18);

    // An id listed twice counts twice.
    addTrack("A", flatWith(1));
    const QStringList ids{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A")};
    auto repeated = m_store.computeCurveFromTracks(ids);
    ASSERT_TRUE(repeated && *repeated);
    EXPECT_EQ((*repeated)->sourceTrackCount, 3);
}

TEST_F(ReferenceCurveStoreTest, EmptySelectionReadsNothing)
{
    storage::DatabaseManager closed(QStringLiteral("/nonexistent"));
    const ReferenceCurveStore store(closed, m_preferences);
    auto none = store.computeCurveFromTracks({});
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(store.computeCurveFromTracks({QStringLiteral("A")}));  // needs the database
}

TEST_F(ReferenceCurveStoreTest, SavesTrimmedNamesOnceInAnyCase)
{
    const std::vector<double> spectrum(10, 0.1);
    const std::vector<double> variance{0.5, 0.25};
    ASSERT_TRUE(m_store.createCustomCurve(QStringLiteral("  Deep House\n"), spectrum, variance, 4));
    EXPECT_TRUE(
        failsWith(m_store.createCustomCurve(QStringLiteral("deep HOUSE"), spectrum, variance, 4),
                  Code::DuplicateName));

    auto curves = m_store.fetchCustomCurves();
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 1);
    const CustomReferenceCurve& saved = curves->front();
    EXPECT_EQ(saved.name, QStringLiteral("Deep House"));
    EXPECT_EQ(saved.spectrumJson, QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]"));
    EXPECT_EQ(saved.varianceJson, QStringLiteral("[0.5,0.25]"));
    EXPECT_EQ(saved.sourceTrackCount, 4);
    EXPECT_EQ(saved.id, saved.id.toUpper());
    EXPECT_TRUE(saved.createdAt.endsWith(QLatin1Char('Z')));
    EXPECT_EQ(m_store.countCustomCurves(), 1);

    // Letters beyond ASCII, which the unique index on LOWER(name) tells apart: "Οδος" and "ΟΔΟΣ"
    // are one name, "Οδοι" another.
    ASSERT_TRUE(m_store.createCustomCurve(QStringLiteral("Οδος"), spectrum, variance, 4));
    EXPECT_TRUE(failsWith(m_store.createCustomCurve(QStringLiteral("ΟΔΟΣ"), spectrum, variance, 4),
                          Code::DuplicateName));
    EXPECT_TRUE(m_store.createCustomCurve(QStringLiteral("Οδοι"), spectrum, variance, 4));
    EXPECT_EQ(m_store.countCustomCurves(), 3);
}

TEST_F(ReferenceCurveStoreTest, RejectsBadInputBeforeWriting)
{
    struct Case {
        const char* name;
        QString curveName;
        std::vector<double> spectrum;
        Code code;
    };
    const std::vector<Case> cases{
        {"blank name first", QStringLiteral(" \t\n"), std::vector<double>(9, 0.1), Code::EmptyName},
        {"nine values", QStringLiteral("Nine"), std::vector<double>(9, 0.1), Code::InvalidSpectrum},
        {"eleven values", QStringLiteral("Eleven"), std::vector<double>(11, 0.1),
         Code::InvalidSpectrum},
        {"not a number",
         QStringLiteral("NaN"),
         {0.1, 0.1, 0.1, 0.1, std::nan(""), 0.1, 0.1, 0.1, 0.1, 0.1},
         Code::NotANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(failsWith(m_store.createCustomCurve(c.curveName, c.spectrum, {}, 3), c.code));
    }
    EXPECT_EQ(referenceCurveError(Code::InvalidSpectrum).message,
              QStringLiteral("Curve must have exactly 10 band values."));
    EXPECT_EQ(m_store.countCustomCurves(), 0);
}

TEST_F(ReferenceCurveStoreTest, DeletingTheChosenCurveFallsBackToElectronic)
{
    const std::vector<double> spectrum(10, 0.1);
    ASSERT_TRUE(m_store.createCustomCurve(QStringLiteral("First"), spectrum, spectrum, 3));
    ASSERT_TRUE(m_store.createCustomCurve(QStringLiteral("Second"), spectrum, spectrum, 3));
    const auto curves = *m_store.fetchCustomCurves();
    const QString key = QString::fromLatin1(kFrequencyReferenceCurveKey);

    m_preferences.setValue(key, QStringLiteral("custom:") + curves[1].id);
    ASSERT_TRUE(m_store.deleteCustomCurve(curves[0].id));
    EXPECT_EQ(m_preferences.stringValue(key), QStringLiteral("custom:") + curves[1].id);

    ASSERT_TRUE(m_store.deleteCustomCurve(curves[1].id));
    EXPECT_EQ(m_preferences.stringValue(key), QStringLiteral("electronic"));

    // A curve that is gone already: still no error, and the same rule.
    m_preferences.setValue(key, QStringLiteral("custom:GONE"));
    ASSERT_TRUE(m_store.deleteCustomCurveAsync(QStringLiteral("GONE")).result());
    EXPECT_EQ(m_preferences.stringValue(key), QStringLiteral("electronic"));
    EXPECT_EQ(m_store.countCustomCurves(), 0);
}

TEST_F(ReferenceCurveStoreTest, ListsOldestFirst)
{
    exec(
        "INSERT INTO custom_reference_curves (id, name, spectrum_json, source_track_count, "
        "created_at) VALUES "
        "('N', 'Newer', '[]', 3, '2026-02-01T00:00:00Z'), ('O', 'Older', '[]', 5, "
        "'2026-01-01T00:00:00Z')");
    const auto curves = m_store.fetchCustomCurves();
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 2);
    EXPECT_EQ(curves->at(0).name, QStringLiteral("Older"));
    EXPECT_FALSE(curves->at(0).varianceJson);
    EXPECT_EQ(curves->at(1).id, QStringLiteral("N"));
}

}  // namespace
}  // namespace quelto::labels
