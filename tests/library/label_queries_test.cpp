/*
 * Checks what the library model answers about labels: which artists and how many tracks a label
 * has, which analysed tracks belong to given labels, and how labels rank by fit to one track. Rows
 * go into the database first and reach the model through reloadTracks. Later changes are written
 * with SQL, read back and handed to applyRefreshedTracks, so both steps are needed before an
 * answer can change. Rankings run asynchronously and are awaited. The model shares one spectrum
 * cache with the fixture, which lets a test count the entries held.
 */
#include "library/label_queries.h"

#include <gtest/gtest.h>

#include <QTest>

#include "labels/scoring_strictness.h"
#include "labels/spectrum_cache.h"
#include "support/library_fixture.h"
#include "support/number_text.h"
#include "support/restrict_false_positive.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using labels::FitScore;
using labels::Label;

// The id follows from the name, so "Apex" gets "L-Apex", and two labels of one name share an id.
// Without genres the label has nothing to match a track's genre with.
Label label(const QString& name, std::optional<QString> genres = std::nullopt)
{
    Label l;
    l.id = labels::LabelId{QStringLiteral("L-") + name};
    l.name = name;
    l.genres = std::move(genres);
    return l;
}

class LabelQueriesTest : public LibraryModelTest {
protected:
    LabelQueriesTest()
    {
        // The environment is moved into the model, so each field has to be set before that. The
        // cache is a member and already constructed when this body runs, so its address can be
        // taken here.
        LibraryEnvironment environment;
        environment.pool = library.sharedPool();
        environment.preferences = preferences.get();
        environment.spectrumCache = &cache;
        environment.forgetCachedSound = [this](const QString& id) { cache.remove(id); };
        model = std::make_unique<LibraryViewModel>(std::move(environment));
    }

    // Inserts an analysed track. The adjust callback runs after the label is set, so it may also
    // replace the label. The model learns of the row at the next reloadTracks.
    void addTrack(const QString& id, const QString& trackLabel,
                  const std::function<void(storage::Track&)>& adjust = {})
    {
        insertTrack(id, AnalysisStatus::Completed, [&](storage::Track& t) {
            t.label = trackLabel;
            if (adjust) {
                adjust(t);
            }
        });
    }

    // Waits for the ranking. An empty optional means there is no result (unknown track or
    // cancelled), which differs from an empty vector, the ranking of no labels.
    std::optional<std::vector<FitScore>> rank(const QString& id, std::vector<Label> labels,
                                              CancelToken cancel = {})
    {
        return await(model->rankLabelsByFit(id, std::move(labels), cancel));
    }

    labels::SpectrumCache cache;
};

TEST_F(LabelQueriesTest, ArtistsOfALabel)
{
    addTrack(QStringLiteral("A"), QStringLiteral("Apex"), [](storage::Track& t) {
        t.artist = QStringLiteral("bravo, Alpha");
        t.remixers = QStringLiteral("Charlie, delta");
    });
    // The label and artist differ from track A only in case: the track counts for the same label,
    // and "BRAVO" adds no second artist beside "bravo".
    addTrack(QStringLiteral("B"), QStringLiteral("APEX"), [](storage::Track& t) {
        t.artist = QStringLiteral("BRAVO");
    });
    // The trailing space makes this another label, so Echo must not show up among the artists of
    // "apex".
    addTrack(QStringLiteral("C"), QStringLiteral("Apex "), [](storage::Track& t) {
        t.artist = QStringLiteral("Echo");
    });
    await(model->reloadTracks());
    // Artist and remixer fields are split at commas, trimmed and merged, then sorted without
    // regard to case; a case-sensitive sort would put "Charlie" before "bravo".
    EXPECT_EQ(model->artistsForLabel(QStringLiteral("apex")),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("bravo"),
                           QStringLiteral("Charlie"), QStringLiteral("delta")}));
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Apex")), 2);
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Apex ")), 1);
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Nobody")), 0);

    // The index follows the published list.
    addTrack(QStringLiteral("D"), QStringLiteral("apex"));
    await(model->reloadTracks());
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Apex")), 3);
}

// A Greek label and its artists count however their sigmas are written: "Αλφα Οδος" on a track
// is on "ΑΛΦΑ ΟΔΟΣ", and "ΟΔΟΣ" and "Οδος" are one artist (the first spelling met).
TEST_F(LabelQueriesTest, GreekNamesCountHoweverTheirSigmasAreWritten)
{
    addTrack(QStringLiteral("A"), QStringLiteral("Αλφα Οδος"), [](storage::Track& t) {
        t.artist = QStringLiteral("ΟΔΟΣ");
    });
    addTrack(QStringLiteral("B"), QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), [](storage::Track& t) {
        t.artist = QStringLiteral("Οδος, Νησος");
    });
    // Ends in the medial sigma, which is what lowercasing letter by letter makes of a capital one.
    // It still has to count, giving three tracks.
    addTrack(QStringLiteral("C"), QStringLiteral("αλφα οδοσ"));
    // Differs in its last letter, not just in the form of a sigma, so it stays out of the count.
    addTrack(QStringLiteral("D"), QStringLiteral("Αλφα Οδοι"));
    await(model->reloadTracks());
    for (const QString& name : {QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), QStringLiteral("αλφα οδος")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(model->trackCountForLabel(name), 3);
        // "ΟΔΟΣ" comes from track A, so it is the spelling kept over "Οδος" from track B. Nu sorts
        // before omicron, hence the order.
        EXPECT_EQ(model->artistsForLabel(name),
                  (QStringList{QStringLiteral("Νησος"), QStringLiteral("ΟΔΟΣ")}));
    }
}

// The index is kept across edits in place and tracks appended by analysis, not made again.
TEST_F(LabelQueriesTest, TheIndexFollowsEditsAndAppendedTracks)
{
    // P0, P100 up to P500 are on Apex, six tracks; the other 594 are on Other.
    for (int i = 0; i < 600; ++i) {
        addTrack(QStringLiteral("P%1").arg(i), i % 100 == 0 ? QStringLiteral("Apex") : QStringLiteral("Other"),
                 [i](storage::Track& t) { t.artist = QStringLiteral("Artist %1").arg(i); });
    }
    addTrack(QStringLiteral("Late"), QStringLiteral("APEX"));
    // A pending track is not listed by the reload, so the count below is 6 and not 7. It is
    // appended later, once completed.
    exec("UPDATE tracks SET analysis_status = 'pending' WHERE id = 'Late'");
    await(model->reloadTracks());
    ASSERT_EQ(model->trackCountForLabel(QStringLiteral("Apex")), 6);

    exec("UPDATE tracks SET label = 'Nobody' WHERE id = 'P100'");
    exec("UPDATE tracks SET label = 'apex' WHERE id = 'P7'");
    // One track leaves Apex and another joins it, so the count stays 6 - 1 + 1 = 6. The artist
    // list is what shows that the right ones were swapped.
    model->applyRefreshedTracks({*readTrack(QStringLiteral("P100")), *readTrack(QStringLiteral("P7"))});
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Apex")), 6);
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Nobody")), 1);
    // Names sort as text, not by number: "Artist 7" follows "Artist 500" because 7 is greater than
    // 5.
    EXPECT_EQ(model->artistsForLabel(QStringLiteral("Apex")),
              (QStringList{QStringLiteral("Artist 0"), QStringLiteral("Artist 200"),
                           QStringLiteral("Artist 300"), QStringLiteral("Artist 400"),
                           QStringLiteral("Artist 500"), QStringLiteral("Artist 7")}));

    exec("UPDATE tracks SET analysis_status = 'completed' WHERE id = 'Late'");
    model->applyRefreshedTracks({*readTrack(QStringLiteral("Late"))});
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("apex")), 7);
    // Of the 594 tracks P7 has left for Apex. P100 was never on Other, so its move changes nothing
    // here.
    EXPECT_EQ(model->trackCountForLabel(QStringLiteral("Other")), 593);
}

TEST_F(LabelQueriesTest, RankingEdges)
{
    addTrack(QStringLiteral("A"), QStringLiteral("Apex"), [](storage::Track& t) {
        t.genre = QStringLiteral("house");
    });
    await(model->reloadTracks());
    // An unknown track gives no result at all, while a known track with no labels to rank gives an
    // empty list.
    EXPECT_EQ(rank(QStringLiteral("missing"), {label(QStringLiteral("Apex"))}), std::nullopt);
    EXPECT_EQ(rank(QStringLiteral("A"), {}), std::vector<FitScore>{});

    // Equal totals keep the given order; a genre match ranks first.
    const auto ranked = rank(QStringLiteral("A"), {label(QStringLiteral("Zed")), label(QStringLiteral("Bee")),
                                                   label(QStringLiteral("Cee"), QStringLiteral("House"))});
    ASSERT_TRUE(ranked);
    ASSERT_EQ(ranked->size(), 3u);
    // The track has "house" and the label "House": genres match whatever their case.
    EXPECT_EQ((*ranked)[0].labelName, QStringLiteral("Cee"));
    // Zed and Bee tie, and Zed stays first because it was given first; a sort by name would turn
    // them round.
    EXPECT_EQ((*ranked)[1].labelName, QStringLiteral("Zed"));
    EXPECT_EQ((*ranked)[2].labelName, QStringLiteral("Bee"));

    // Cancelled before the ranking starts. Track A exists, so the missing result comes from the
    // token alone.
    CancelToken cancel;
    cancel.cancel();
    EXPECT_EQ(rank(QStringLiteral("A"), {label(QStringLiteral("Apex"))}, cancel), std::nullopt);
}

TEST_F(LabelQueriesTest, RankingReadsSpectraAndTheStrictnessOfTheMoment)
{
    for (int i = 0; i < 3; ++i) {
        addTrack(QStringLiteral("P%1").arg(i), QStringLiteral("Apex"), [&](storage::Track& t) {
            // The last band is 0.1, 0.11 and 0.12 for the three tracks, so the label's spectra are
            // close to each other but not equal.
            t.bandSpectrum = QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,%1]").arg(0.1 + 0.01 * i);
            t.lufsIntegrated = -9;
        });
    }
    addTrack(QStringLiteral("X"), QStringLiteral("Other"), [](storage::Track& t) {
        t.bandSpectrum = QStringLiteral("[0.2,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
        t.lufsIntegrated = -10;
    });
    await(model->reloadTracks());
    const auto balanced = rank(QStringLiteral("X"), {label(QStringLiteral("Apex"))});
    ASSERT_TRUE(balanced && balanced->size() == 1);
    EXPECT_EQ(balanced->front().profileTrackCount, 3);
    EXPECT_TRUE(balanced->front().frequencyScore.has_value());
    // The three tracks of the label and X itself, each cached under its own entry.
    EXPECT_EQ(cache.size(), 4);

    // Set on the same model between two rankings of the same data: the score can only drop if the
    // strictness is read anew for each ranking.
    preferences->setValue(labels::kFitScoringStrictnessKey.toString(), QStringLiteral("strict"));
    const auto strict = rank(QStringLiteral("X"), {label(QStringLiteral("Apex"))});
    EXPECT_LT(strict->front().totalScore, balanced->front().totalScore);

    // A new analysis of a label track: the model forgets its spectrum, the ranking rereads it.
    exec("UPDATE tracks SET band_spectrum = '[0.2,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]' WHERE id LIKE 'P%'");
    std::vector<storage::Track> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(*readTrack(QStringLiteral("P%1").arg(i)));
    }
    model->applyRefreshedTracks(rows);
    // The three refreshed tracks are dropped from the cache, 4 - 3 = 1, and X, which was not
    // refreshed, stays.
    EXPECT_EQ(cache.size(), 1);
    const auto after = rank(QStringLiteral("X"), {label(QStringLiteral("Apex"))});
    // The label's tracks now have exactly X's spectrum, so the frequency score is full. Spectra
    // kept from the first ranking would give less.
    EXPECT_EQ(after->front().frequencyScore, 100.0);
}

// Every change of the list gives the next ranking a new snapshot (filled into a buffer an
// earlier one let go of): each ranking sees the labels of that moment.
TEST_F(LabelQueriesTest, EachRankingSeesTheListOfItsMoment)
{
    for (int i = 0; i < 3; ++i) {
        addTrack(QStringLiteral("P%1").arg(i), QStringLiteral("Apex"), [](storage::Track& t) {
            t.bandSpectrum = QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
        });
    }
    addTrack(QStringLiteral("X"), QStringLiteral("Other"));
    await(model->reloadTracks());
    // Puts the first count tracks on Other and the rest on Apex. It starts by moving all three
    // back, so the result depends on count alone and not on the call before.
    const auto moveToOther = [&](int count) {
        exec("UPDATE tracks SET label = 'Apex' WHERE id LIKE 'P%'");
        for (int i = 0; i < count; ++i) {
            exec("UPDATE tracks SET label = 'Other' WHERE id = 'P" + quelto::testing_support::num(i) + "'");
        }
        std::vector<storage::Track> rows;
        for (int i = 0; i < 3; ++i) {
            rows.push_back(*readTrack(QStringLiteral("P%1").arg(i)));
        }
        // All three rows are passed, also those that end up unchanged, because the reset may have
        // brought any of them back to Apex.
        model->applyRefreshedTracks(rows);
    };
    // Goes up, back to none and down, so that a snapshot left from an earlier step would show a
    // wrong count. With 2 moved, for example, 1 track must remain.
    for (const int moved : {0, 1, 2, 0, 2, 1}) {
        SCOPED_TRACE(moved);
        moveToOther(moved);
        const auto ranked = rank(QStringLiteral("X"), {label(QStringLiteral("Apex"))});
        ASSERT_TRUE(ranked && ranked->size() == 1);
        EXPECT_EQ(ranked->front().profileTrackCount, 3 - moved);
    }
}

// A snapshot shares the chunks of rows that did not change with the one before: changes in
// several chunks, one at a time, each reach the next ranking, and the rest stays as it was.
TEST_F(LabelQueriesTest, ChangesAcrossChunksReachTheNextRanking)
{
    constexpr int kTracks = 1100;  // three chunks
    for (int i = 0; i < kTracks; ++i) {
        addTrack(QStringLiteral("P%1").arg(i), i % 100 == 0 ? QStringLiteral("Apex") : QStringLiteral("Other"),
                 [](storage::Track& t) {
                     t.bandSpectrum = QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
                 });
    }
    await(model->reloadTracks());
    // Long enough for the idle turns to make the snapshot's chunks ahead of the first ranking.
    QTest::qWait(800);
    const auto apexCount = [&] {
        const auto ranked = rank(QStringLiteral("P1"), {label(QStringLiteral("Apex"))});
        // A failed ranking gives -1, which no real count can equal, so it shows up as a mismatch
        // in the caller.
        return ranked && ranked->size() == 1 ? ranked->front().profileTrackCount : -1;
    };
    // P0, P100 and so on up to P1000.
    EXPECT_EQ(apexCount(), 11);
    int expected = 11;
    // Rows from the third, first, second and again third chunk, the last being the final row of
    // the list. None is a multiple of 100, so each one starts on Other and adds exactly one to the
    // count.
    for (const int row : {1050, 7, 601, 1099}) {
        SCOPED_TRACE(row);
        const QString id = QStringLiteral("P%1").arg(row);
        exec("UPDATE tracks SET label = 'Apex' WHERE id = '" + id.toStdString() + "'");
        model->applyRefreshedTracks({*readTrack(id)});
        // The expected count is raised before the comparison, so the four steps expect 12, 13, 14
        // and 15.
        EXPECT_EQ(apexCount(), ++expected);
    }
}

// Tracks whose analysis ends are appended to the list: the next ranking counts them, the one in a
// new chunk too, though the earlier chunks are kept.
TEST_F(LabelQueriesTest, AppendedTracksReachTheNextRanking)
{
    constexpr int kTracks = 1023;  // the next one opens a third chunk
    for (int i = 0; i < kTracks + 2; ++i) {
        // The two extra tracks, P1023 and P1024, are on Apex as well, but are held back as pending
        // until the loop below.
        addTrack(QStringLiteral("P%1").arg(i), i % 100 == 0 || i >= kTracks ? QStringLiteral("Apex")
                                                                            : QStringLiteral("Other"),
                 [](storage::Track& t) {
                     t.bandSpectrum = QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
                 });
    }
    exec("UPDATE tracks SET analysis_status = 'pending' WHERE id IN ('P1023', 'P1024')");
    await(model->reloadTracks());
    const auto apexCount = [&] {
        const auto ranked = rank(QStringLiteral("P1"), {label(QStringLiteral("Apex"))});
        return ranked && ranked->size() == 1 ? ranked->front().profileTrackCount : -1;
    };
    ASSERT_EQ(model->tracks().size(), kTracks);
    EXPECT_EQ(apexCount(), 11);
    int expected = 11;
    // P1023 lands at index 1023 and fills the second chunk; P1024 at index 1024 begins the third.
    for (const QString& id : {QStringLiteral("P1023"), QStringLiteral("P1024")}) {
        SCOPED_TRACE(id.toStdString());
        exec("UPDATE tracks SET analysis_status = 'completed' WHERE id = '" + id.toStdString() + "'");
        model->applyRefreshedTracks({*readTrack(id)});
        // The track has to be the last row, or the step would not exercise appending.
        ASSERT_EQ(model->tracks().at(model->tracks().size() - 1).id.value, id) << "appended";
        EXPECT_EQ(apexCount(), ++expected);
    }
}

// Before any ranking the snapshot's chunks are made ahead in idle turns; a track appended then
// leaves the chunks before it as they are, but the one it lands in (the last, or a new one) is
// made again: the first ranking counts it.
TEST_F(LabelQueriesTest, ATrackAppendedBeforeTheFirstRankingIsCounted)
{
    struct Case {
        const char* name;
        int listed;  // tracks listed before the one appended
    };
    const Case cases[] = {{"into the last chunk", 1023}, {"opening a new chunk", 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same ids from P0 on, so the rows of the case before have to go first.
        exec("DELETE FROM tracks");
        // Runs up to and including c.listed: one row more than will be listed. That last row is on
        // Apex and is made pending before the reload.
        for (int i = 0; i <= c.listed; ++i) {
            addTrack(QStringLiteral("P%1").arg(i),
                     i % 100 == 0 || i == c.listed ? QStringLiteral("Apex") : QStringLiteral("Other"),
                     [](storage::Track& t) {
                         t.bandSpectrum = QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
                     });
        }
        QUELTO_NO_FALSE_RESTRICT(
            const std::string last = "P" + quelto::testing_support::num(c.listed);)
        exec("UPDATE tracks SET analysis_status = 'pending' WHERE id = '" + last + "'");
        await(model->reloadTracks());
        ASSERT_EQ(model->tracks().size(), c.listed);
        // qWait keeps the event loop running while it waits, which the idle turns need; a plain
        // sleep would block them.
        QTest::qWait(800);  // the idle turns make every chunk ahead
        exec("UPDATE tracks SET analysis_status = 'completed' WHERE id = '" + last + "'");
        model->applyRefreshedTracks({*readTrack(QString::fromStdString(last))});
        ASSERT_EQ(model->tracks().size(), c.listed + 1);
        const auto ranked = rank(QStringLiteral("P1"), {label(QStringLiteral("Apex"))});
        ASSERT_TRUE(ranked && ranked->size() == 1);
        // The multiples of 100 below c.listed, rounded up, plus the appended track. For 1023 that
        // is 1122 / 100 = 11, plus 1, so 12; 1024 gives 12 too.
        EXPECT_EQ(ranked->front().profileTrackCount, (c.listed + 99) / 100 + 1);
    }
}

// Unlike trackCountForLabel, which keeps "Apex " apart from "Apex", this query ignores white space
// around the names, both in the tracks and in the names asked for.
TEST_F(LabelQueriesTest, AnalysedTracksOfLabelsMatchTrimmedInAnyCase)
{
    addTrack(QStringLiteral("A"), QStringLiteral("Acme"));
    addTrack(QStringLiteral("B"), QStringLiteral(" ACME\n"));
    addTrack(QStringLiteral("C"), QStringLiteral("Acme Records"));
    // An accented capital, asked for below in lower case: ignoring case has to work beyond ASCII.
    addTrack(QStringLiteral("D"), QStringLiteral("\u00C9cole"));
    insertTrack(QStringLiteral("E"), AnalysisStatus::Pending, [](storage::Track& t) { t.label = QStringLiteral("acme"); });
    addTrack(QStringLiteral("F"), QStringLiteral("Bolt"));
    await(model->reloadTracks());

    // The last two cases find nothing: part of a name is no match, though "Acme Records" begins
    // with it, and an empty list of names selects no tracks.
    const struct {
        QStringList names;
        QStringList ids;
    } cases[] = {
        {{QStringLiteral(" acme ")}, {QStringLiteral("A"), QStringLiteral("B")}},  // the pending one is not analysed
        {{QStringLiteral("\u00E9COLE"), QStringLiteral("bolt")}, {QStringLiteral("D"), QStringLiteral("F")}},
        {{QStringLiteral("Acme Rec")}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        QStringList ids;
        for (const labels::FitTrack& track : model->analysedTracksOfLabels(c.names)) {
            ids << track.id;
        }
        // The order in which the tracks are returned is not part of the check.
        ids.sort();
        EXPECT_EQ(ids, c.ids) << c.names.join(u'|').toStdString();
    }
}

// The labels can be handed over as a vector or as a shared pointer to a constant one; both ways
// must give the same order and scores.
TEST_F(LabelQueriesTest, RankingWithSharedLabelsMatchesTheCopy)
{
    addTrack(QStringLiteral("A"), QStringLiteral("Apex"));
    addTrack(QStringLiteral("B"), QStringLiteral("Basin"));
    await(model->reloadTracks());
    const std::vector<Label> labels{label(QStringLiteral("Apex")), label(QStringLiteral("Basin"))};
    const auto copied = rank(QStringLiteral("A"), labels);
    const auto shared =
        await(model->rankLabelsByFit(QStringLiteral("A"), std::make_shared<const std::vector<Label>>(labels)));
    ASSERT_TRUE(copied && shared);
    // Has to hold before the loop, which indexes both results by the size of the first.
    ASSERT_EQ(copied->size(), shared->size());
    for (size_t i = 0; i < copied->size(); ++i) {
        EXPECT_EQ((*copied)[i].labelName, (*shared)[i].labelName);
        EXPECT_DOUBLE_EQ((*copied)[i].totalScore, (*shared)[i].totalScore);
    }
    // A null pointer gives no result, unlike an empty vector of labels, which gives an empty
    // ranking.
    EXPECT_FALSE(await(model->rankLabelsByFit(QStringLiteral("A"), std::shared_ptr<const std::vector<Label>>())));
}

}  // namespace
}  // namespace quelto::library::test
