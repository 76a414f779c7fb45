/*
 * Holds LabelRanker, with its spectrum cache and kept group profiles, against rankUncached, which
 * works the same scores out from the plain data. A Fixture plays the library: generated() fills it
 * from a seed, snapshot() hands its tracks to the ranker and reader() its stored spectra, counting
 * what is asked for. The counters show when a run was served from what the ranker kept and when it
 * went back to the store. The reader points into its Fixture, so the Fixture must stay in place
 * for as long as a ranker may use it.
 */
#include "labels/label_ranking.h"

#include <gtest/gtest.h>

#include <random>

#include "labels/spectrum_cache.h"

namespace quelto::labels {
namespace {

using analysis::AnalysisStatus;

// A library in memory: tracks on a few labels, most with spectra, read through a counting
// reader instead of a database.
struct Fixture {
    std::vector<FitTrack> tracks;
    SpectrumMap stored;  // what "the database" holds
    std::vector<Label> labels;
    int reads = 0;       // batches read
    int idsRead = 0;

    SpectrumBatchReader reader()
    {
        return [this](const QStringList& ids) -> Result<std::vector<SpectrumRow>> {
            ++reads;
            idsRead += int(ids.size());
            std::vector<SpectrumRow> rows;
            // An id with nothing stored is left out of the answer and is no error, so the rows can
            // be fewer than the ids.
            for (const QString& id : ids) {
                if (stored.contains(id)) {
                    rows.emplace_back(id, stored.value(id));
                }
            }
            return rows;
        };
    }

    std::shared_ptr<const RankingSnapshot> snapshot() const
    {
        return RankingSnapshot::of(tracks);
    }
};

Fixture generated(unsigned seed)
{
    Fixture f;
    // The seed reaches only the spectra; labels, tempos and states follow from i, so the track
    // numbers the tests pick mean the same for any seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> share(0.01, 0.3);
    const QStringList names = {QStringLiteral("Apex"), QStringLiteral("Bloom"),
                               QStringLiteral("Cinder"), QStringLiteral("Drift")};
    // Only case and outer blanks differ from the names. Spaces and tabs are trimmed when tracks
    // are grouped, a line break is not, so the fifteen "Drift\n" tracks end up under no label.
    const QStringList spellings = {QStringLiteral("apex"), QStringLiteral(" Bloom\t"),
                                   QStringLiteral("CINDER"), QStringLiteral("Drift\n")};
    for (int i = 0; i < 60; ++i) {
        FitTrack t;
        t.id = QStringLiteral("T%1").arg(i);
        t.label = spellings[i % spellings.size()];
        t.genre = i % 3 ? QStringLiteral("house") : QStringLiteral("techno");
        t.bpm = 118 + i % 12;
        t.lufsIntegrated = -12 + (i % 7);
        t.analysisStatus = i % 5 ? AnalysisStatus::Completed : AnalysisStatus::Failed;
        f.tracks.push_back(t);
        // Leaves nine tracks without a spectrum: 3, 10, 17 and so on up to 59.
        if (i % 7 != 3) {
            BandSpectrum s;
            for (double& v : s) {
                v = share(random);
            }
            f.stored.insert(t.id, s);
        }
    }
    for (const QString& name : names) {
        Label l;
        l.id = LabelId{QStringLiteral("L-") + name};
        l.name = name;
        l.genres = QStringLiteral("house");
        l.tempoLow = 120;
        l.tempoHigh = 124;
        f.labels.push_back(l);
    }
    Label unknown;
    unknown.id = LabelId{QStringLiteral("L-none")};
    unknown.name = QStringLiteral("Nobody");
    f.labels.push_back(unknown);
    return f;
}

std::vector<double> totals(const std::vector<FitScore>& scores)
{
    std::vector<double> t;
    for (const FitScore& s : scores) {
        t.push_back(s.totalScore);
    }
    return t;
}

TEST(LabelRankerTest, MatchesAPlainScoringRun)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        Fixture f = generated(seed);
        SpectrumCache cache;
        LabelRanker ranker(&cache, f.reader());
        // Track 0 has a failed analysis, track 7 a finished one and a spectrum, track 3 a finished
        // one and no spectrum. One ranker serves them in turn, so a profile kept wrongly from one
        // run would show in the next.
        for (const FitTrack& scored : {f.tracks[0], f.tracks[7], f.tracks[3]}) {
            for (ScoringStrictness s : kAllStrictness) {
                const auto ranked = ranker.rank(f.snapshot(), scored, f.labels, s);
                ASSERT_TRUE(ranked);
                EXPECT_EQ(*ranked, rankUncached(scored, f.labels, f.tracks, f.stored, s));
            }
        }
    }
}

TEST(LabelRankerTest, KeepsGroupProfilesUntilSomethingTheyReadChanges)
{
    Fixture f = generated(7);
    SpectrumCache cache;
    LabelRanker ranker(&cache, f.reader());
    auto snapshot = f.snapshot();
    const FitTrack scored = f.tracks[1];
    const auto first = ranker.rank(snapshot, scored, f.labels, ScoringStrictness::Balanced);
    // "Drift\n" keeps its line break in the grouping: no label finds those tracks.
    EXPECT_EQ(ranker.cachedGroupCount(), 3);
    const int readsAfterFirst = f.reads;

    // Warm: nothing is read and nothing changes.
    EXPECT_EQ(ranker.rank(snapshot, scored, f.labels, ScoringStrictness::Balanced), first);
    EXPECT_EQ(f.reads, readsAfterFirst);

    // A forgotten spectrum: the profiles are rebuilt from the stored spectrum.
    f.stored[f.tracks[4].id].fill(0.9);
    cache.remove(f.tracks[4].id);
    f.idsRead = 0;
    const auto afterForget = ranker.rank(snapshot, scored, f.labels, ScoringStrictness::Balanced);
    // The forgotten spectrum misses the cache, with the found tracks that never had one.
    int withoutSpectrum = 0;
    // Of the nine tracks without a spectrum, 3, 31 and 59 are on "Drift\n". That leaves six, and
    // seven ids with the forgotten one.
    for (const FitTrack& t : f.tracks) {
        withoutSpectrum += !f.stored.contains(t.id) && !t.label->endsWith(u'\n');
    }
    EXPECT_EQ(f.idsRead, 1 + withoutSpectrum);
    EXPECT_EQ(*afterForget,
              rankUncached(scored, f.labels, f.tracks, f.stored, ScoringStrictness::Balanced));
    EXPECT_NE(afterForget, first);

    // A new snapshot in which one group's loudness changed.
    f.tracks[2].lufsIntegrated = -30;
    const auto regrouped = ranker.rank(f.snapshot(), scored, f.labels, ScoringStrictness::Balanced);
    EXPECT_EQ(*regrouped,
              rankUncached(scored, f.labels, f.tracks, f.stored, ScoringStrictness::Balanced));

    // Another strictness.
    EXPECT_EQ(*ranker.rank(f.snapshot(), scored, f.labels, ScoringStrictness::Strict),
              rankUncached(scored, f.labels, f.tracks, f.stored, ScoringStrictness::Strict));
}

TEST(LabelRankerTest, OrderAndEdges)
{
    Fixture f = generated(3);
    SpectrumCache cache;
    LabelRanker ranker(&cache, f.reader());
    const FitTrack scored = f.tracks[0];

    EXPECT_EQ(ranker.rank(f.snapshot(), scored, {}, ScoringStrictness::Balanced),
              std::vector<FitScore>{});

    // Three labels nobody's tracks carry score alike: they keep their given order.
    std::vector<Label> same;
    // Not in alphabetical order, so a tie settled by name would put Alpha first.
    for (const char* name : {"Zeta", "Alpha", "Mu"}) {
        Label l;
        l.id = LabelId{QString::fromLatin1(name)};
        l.name = QString::fromLatin1(name);
        same.push_back(l);
    }
    const auto tied = ranker.rank(f.snapshot(), scored, same, ScoringStrictness::Balanced);
    ASSERT_EQ(tied->size(), 3u);
    EXPECT_EQ((*tied)[0].labelName, QStringLiteral("Zeta"));
    EXPECT_EQ((*tied)[2].labelName, QStringLiteral("Mu"));

    const auto ranked = ranker.rank(f.snapshot(), scored, f.labels, ScoringStrictness::Balanced);
    const std::vector<double> t = totals(*ranked);
    // Read from the back the totals must not fall, which means best first with ties allowed.
    EXPECT_TRUE(std::is_sorted(t.rbegin(), t.rend()));

    CancelToken cancel;
    // Cancelled before the run begins: the answer is nullopt, unlike the empty list that no labels
    // give.
    cancel.cancel();
    EXPECT_EQ(ranker.rank(f.snapshot(), scored, f.labels, ScoringStrictness::Balanced, cancel),
              std::nullopt);
}

TEST(LabelRankerTest, WithoutACacheEveryRunReads)
{
    Fixture f = generated(5);
    LabelRanker ranker(nullptr, f.reader());
    const auto first = ranker.rank(f.snapshot(), f.tracks[0], f.labels, ScoringStrictness::Lenient);
    const int reads = f.reads;
    EXPECT_EQ(ranker.rank(f.snapshot(), f.tracks[0], f.labels, ScoringStrictness::Lenient), first);
    EXPECT_GT(f.reads, reads);
}

}  // namespace
}  // namespace quelto::labels
